// KvDatum: coordinate types and conversions, coordinate systems, fits, geoid
// and the process-wide conversion state.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/datum/coords.h"
#include "kvrtk/platform/datum/sysparams.h"
#include "kvrtk/platform/datum/datumstate.h"
#include "kvrtk/platform/datum/convert.h"
#include "kvrtk/platform/datum/egm.h"
#include "kvrtk/platform/datum/projections.h"
#include "kvrtk/platform/datum/datumcommon.h"
#include "kvrtk/platform/datum/datum.h"
#include "kvrtk/platform/datum/datumnew.h"
#include "kvrtk/platform/datum/helmert_reverse.h"
#include "kvrtk/platform/datum/epsg_import.h"
#include "kvrtk/platform/datum/frame_shift.h"

KVRTK_API_BEGIN

KVRTK_API_END
