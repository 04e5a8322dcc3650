// The installed single-row store of the point tables.
#include "kvrtk/model/point_row_store.h"

namespace {
IPointRowStore* g_pointRowStore = nullptr;
}

IPointRowStore* kvSetPointRowStore(IPointRowStore* store) {
    IPointRowStore* old = g_pointRowStore;
    g_pointRowStore = store;
    return old;
}

IPointRowStore* kvGetPointRowStore() { return g_pointRowStore; }
