// What the class library and the cross-tab model reach of the layout
// subsystem: the text-measuring font object, the main view and the owner
// link.
#pragma once

#include "MainView.h"
#include "OwnerLink.h"
#include "ZRFont.h"
