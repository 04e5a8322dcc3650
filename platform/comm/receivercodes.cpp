#include "kvrtk/platform/comm/receivercodes.h"

#include "kvrtk/platform/comm/commlang.h"

namespace kvcomm {

CString DiffFormatName(int format) {
    switch (format) {
        case diffRtcm2: return L"RTCM 2.x";
        case diffRtcm3: return L"RTCM 3.x";
        case diffCmr: return L"CMR";
        case diffCmrPlus: return L"CMR+";
        default: return L"?";
    }
}

CString DataLinkName(int link, int lang) {
    switch (link) {
        case linkInternalRadio: return kvCommLabel(lang, L"Internal radio", L"內置電台", L"内置电台");
        case linkExternalRadio: return kvCommLabel(lang, L"External radio", L"外接電台", L"外接电台");
        case linkNetwork: return kvCommLabel(lang, L"Network", L"網絡", L"网络");
        case linkCable: return kvCommLabel(lang, L"Cable", L"電纜", L"电缆");
        default: return L"?";
    }
}

}  // namespace kvcomm
