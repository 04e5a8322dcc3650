// Survey: measuring points with the receiver (topo, rapid, observed control
// and continuous points) under the job's survey option records.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/survey/survey_session.h"

KVRTK_API_BEGIN

KVRTK_API_END
