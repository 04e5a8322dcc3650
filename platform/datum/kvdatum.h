// KvDatum: coordinate types and conversions, coordinate systems, fits, geoid
// and the process-wide conversion state.
#pragma once
#include "datum/coords.h"
#include "datum/sysparams.h"
#include "datum/datumstate.h"
#include "datum/convert.h"
#include "datum/egm.h"
#include "datum/projections.h"
#include "datum/datumcommon.h"
#include "datum/datum.h"
#include "datum/datumnew.h"
#include "datum/helmert_reverse.h"
