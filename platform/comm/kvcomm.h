// KvComm: antenna and receiver configuration records, the "@" sentence
// reader and GPS time conversion.
//
// The records' text forms (vWriteFile/bReadFile) work on the base library's
// CStdioFileCe through inline adapters; the records themselves read and
// write through the line functions of comm/textform.h.
#pragma once
#include "comm/commlang.h"
#include "comm/textform.h"
#include "comm/anttype.h"
#include "comm/receivercodes.h"
#include "comm/workmodeparam.h"
#include "comm/baseconfig.h"
#include "comm/roverconfig.h"
#include "comm/sentence.h"
#include "comm/gpstime.h"
