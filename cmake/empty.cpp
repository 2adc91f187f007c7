// Deliverables are assembled from their folders' static libraries.
