/*
 * Lets a caught exception free itself, so it must live on the heap.
 */
#include "Exception.h"

void CException::Delete() { delete this; }
