// The framework stand-in in one include.
#pragma once
#include "mfc/types.h"
#include "mfc/cstring.h"
#include "mfc/object.h"
#include "mfc/file.h"
#include "mfc/archive.h"
#include "mfc/collections.h"
#include "mfc/document.h"
#include "mfc/gdi.h"
#include "win/win.h"
