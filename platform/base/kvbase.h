// KvBase: text files, owning arrays, world-to-screen mapping and clipping,
// number parsing and narrow/wide text helpers.
#pragma once
#include "base/stdiofilece.h"
#include "base/myobarray.h"
#include "base/rectrange.h"
#include "base/clipline.h"
#include "base/numedit.h"
#include "base/mychar.h"
#include "base/draws.h"
#include "base/mygraph.h"
#include "base/mytipwnd.h"
#include "base/gridlistctrl.h"
