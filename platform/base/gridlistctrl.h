// CGridListCtrl: a list control that holds its rows and draws grid lines
// between cells; rows are written with InsertItem and SetItemText.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/listctrl.h"

KVRTK_API_BEGIN

class CGridListCtrl : public CListCtrl {
public:
    CGridListCtrl() = default;
    // Deletes every column (the rows keep no texts for them).
    void vDeleteAllColumns();

protected:
    void OnPaint() override;
};

KVRTK_API_END
