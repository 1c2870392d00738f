// Runtime classes that represent class ids: named after their getter.
#pragma once

#include "bim/export.h"
#include "vrbase/typeframework.h"

class VrGePoint2d;
class VrGePoint3d;

// The runtime class of that name; the same object for every call.
VRBIM_API VrTfClass* vrbmRuntimeClass(const wchar_t* name);

VRBIM_API VrTfClass* dummyPairClass(const VrString& name);
VRBIM_API VrTfClass* dummyESEntityClass();

template <class T>
class VrBmClassForBlob {
public:
    static VrTfClass* value();
};

#include "bim/runtime_class_getters.h"
