// KvComm: antenna and receiver configuration records, the "@" sentence
// reader and GPS time conversion.
#pragma once
#include "comm/commlang.h"
#include "comm/textform.h"
#include "comm/anttype.h"
