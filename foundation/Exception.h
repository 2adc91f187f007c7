// The class library's exceptions that travel by pointer. The catcher owns
// the object and gives it back through Delete.
#pragma once

#include "ObjectRoot.h"

class CException : public CObject {
public:
  // Releases the exception object.
  virtual void Delete();
};
