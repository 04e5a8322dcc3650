// Survey data model: stored positions, point records, reference points and
// point groups.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/model/gps_point.h"
#include "kvrtk/model/ref_pt.h"
#include "kvrtk/model/point_array.h"
#include "kvrtk/model/one_gps_point.h"
#include "kvrtk/model/gps_point_array.h"
#include "kvrtk/model/point_row_store.h"
#include "kvrtk/model/points.h"

KVRTK_API_BEGIN

KVRTK_API_END
