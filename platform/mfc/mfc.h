// The framework stand-in in one include.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/types.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/object.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/mfc/file_lock.h"
#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/collections.h"
#include "kvrtk/platform/mfc/document.h"
#include "kvrtk/platform/mfc/gdi.h"
#include "kvrtk/platform/win/win.h"

KVRTK_API_BEGIN

KVRTK_API_END
