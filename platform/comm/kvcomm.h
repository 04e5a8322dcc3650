// KvComm: antenna and receiver configuration records, the "@" sentence
// reader and GPS time conversion.
//
// The records' text forms (vWriteFile/bReadFile) work on the base library's
// CStdioFileCe through inline adapters; the records themselves read and
// write through the line functions of comm/textform.h.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/comm/commlang.h"
#include "kvrtk/platform/comm/textform.h"
#include "kvrtk/platform/comm/anttype.h"
#include "kvrtk/platform/comm/receivercodes.h"
#include "kvrtk/platform/comm/workmodeparam.h"
#include "kvrtk/platform/comm/baseconfig.h"
#include "kvrtk/platform/comm/roverconfig.h"
#include "kvrtk/platform/comm/sentence.h"
#include "kvrtk/platform/comm/gpstime.h"

KVRTK_API_BEGIN

KVRTK_API_END
