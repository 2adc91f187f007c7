// VARIANTs for test tables: a type and a setter of its value.
#pragma once

#include "oledb.h"

namespace vqtest {

template <class Set>
vqole::VARIANT MakeVariant(vqole::VARTYPE vt, Set set) {
  vqole::VARIANT v;
  vqole::VariantInit(&v);
  v.vt = vt;
  set(v);
  return v;
}

}  // namespace vqtest
