// KvBase: text files, owning arrays, world-to-screen mapping and clipping,
// number parsing and narrow/wide text helpers.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/stdiofilece.h"
#include "kvrtk/platform/base/myobarray.h"
#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/base/clipline.h"
#include "kvrtk/platform/base/numedit.h"
#include "kvrtk/platform/base/mychar.h"
#include "kvrtk/platform/base/draws.h"
#include "kvrtk/platform/base/mygraph.h"
#include "kvrtk/platform/base/mytipwnd.h"
#include "kvrtk/platform/base/gridlistctrl.h"

KVRTK_API_BEGIN

KVRTK_API_END
