// Side files of the program folder: the first input byte picks "Datums.ini"
// (classic systems), "NewDatums.ini" (the new-form systems offered by the
// job) or "InnerNet.ini" (network-RTK connection texts); the rest is the file.
// A refused "Datums.ini" adds nothing to the list it was read into; whatever
// is taken from a side file is written back by the library's own writer and
// reads again to the same.
#include <memory>
#include <string>
#include <vector>

#include "kvrtk/platform/datum/kvdatum.h"
#include "fuzz_support.h"
#include "kvrtk/job.h"
#include "kvrtk/options.h"

namespace {

std::string ProgramFile(const char* name) { return kvfuzz::Folder() + "/" + name; }

void PutFile(const char* name, const uint8_t* data, size_t size) { kvfuzz::InputFile(data, size, name); }

std::unique_ptr<CDatum> Classic(const wchar_t* name) {
    auto d = std::make_unique<CDatum>();
    d->strName = name;
    d->vSetSevenPar(2, -12.5, 130.25, 45.125, 0.5, -1.25, 2.0, 3.5);
    d->vSetL0(117.0 * 3.14159265358979323846 / 180.0);
    return d;
}

void RunDatums(const uint8_t* data, size_t size) {
    PutFile("Datums.ini", data, size);
    CMyObArray list;
    list.Add(Classic(L"KEEP").release());
    const std::vector<BYTE> kept = kvfuzz::Bytes(*list.GetAt(0));
    const CString folder = CString::FromUtf8(kvfuzz::Folder());
    const BOOL ok = CDatum::bGetDatumArray(folder, list);
    kvfuzz::Check(list.GetSize() >= 1 && kvfuzz::Bytes(*list.GetAt(0)) == kept, "the systems held before stay");
    if (!ok) {
        kvfuzz::Check(list.GetSize() == 1, "a refused file adds nothing");
        return;
    }
    kvfuzz::Check(CDatum::bSaveDatumArray(folder, list) != FALSE, "the list is written");
    CMyObArray again;
    kvfuzz::Check(CDatum::bGetDatumArray(folder, again) != FALSE, "the written list reads");
    kvfuzz::Check(again.GetSize() == list.GetSize(), "the written list reads back system for system");
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        kvfuzz::Check(kvfuzz::Bytes(*again.GetAt(i)) == kvfuzz::Bytes(*list.GetAt(i)), "each system reads back the same");
}

void RunNewDatums(const uint8_t* data, size_t size) {
    PutFile("NewDatums.ini", data, size);
    std::vector<std::vector<BYTE>> systems;
    {
        CRTKDoc doc;
        kvfuzz::Check(doc.IniteMulitDatum(), "an existing side file opens");
        for (int i = 0; i < doc.MultiDatum_Size(); ++i) systems.push_back(kvfuzz::Bytes(*doc.MultiDatum_Get(i)));
        kvfuzz::Check(doc.RecordNewDatums(), "the side file is written");
    }
    CRTKDoc doc;
    kvfuzz::Check(doc.IniteMulitDatum(), "the written side file opens");
    kvfuzz::Check(doc.MultiDatum_Size() == static_cast<int>(systems.size()), "the written list reads back system for system");
    for (int i = 0; i < doc.MultiDatum_Size(); ++i)
        kvfuzz::Check(kvfuzz::Bytes(*doc.MultiDatum_Get(i)) == systems[static_cast<size_t>(i)],
                      "each system reads back the same");
}

void RunInnerNet(const uint8_t* data, size_t size) {
    PutFile("InnerNet.ini", data, size);
    CString a, b, c;
    {
        CVRSRoverConfig config;  // reads the side file; writes it back when it goes
        a = config.m_strA;
        b = config.m_strB;
        c = config.m_strC;
        for (const CString* s : {&a, &b, &c})
            kvfuzz::Check(s->str().find(L'\n') == std::wstring::npos, "a text of the side file holds no line end");
    }
    if (kvfuzz::HasUnwritable(CString::FromUtf8(ProgramFile("InnerNet.ini")))) return;
    CVRSRoverConfig again;
    kvfuzz::Check(again.m_strA == a && again.m_strB == b && again.m_strC == c, "the side file reads back the same");
}

void WriteSeeds(const kvfuzz::Seeds& seeds) {
    const CString folder = CString::FromUtf8(kvfuzz::Folder());
    {
        CMyObArray list;
        list.Add(Classic(L"北京54-3度带").release());
        list.Add(Classic(L"Xian80").release());
        CDatum::bSaveDatumArray(folder, list);
        seeds.Add("datums", std::string(1, 0) + kvfuzz::ReadBytes(ProgramFile("Datums.ini")));
    }
    {
        CRTKDoc doc;
        for (int type : {29, 1, 12}) {
            auto d = std::make_unique<CDatumNew>();
            d->strName = CString(L"系統 ") + CString(std::to_wstring(type).c_str());
            d->bSetDatumType(type);
            doc.MultiDatum_Add(d.release());
        }
        kvfuzz::Check(doc.RecordNewDatums(), "the side file is written");
        seeds.Add("new-datums", std::string(1, 1) + kvfuzz::ReadBytes(ProgramFile("NewDatums.ini")));
    }
    seeds.Add("inner-net", std::string(1, 2) + "TJVRS-RTCM23\r\n192.168.1.20:2101\r\n用户\r\n");
    seeds.Add("inner-net-short", std::string(1, 2) + "VRS");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::SeedModeIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = kvfuzz::Setup();
    (void)ready;
    if (size == 0) return 0;
    switch (data[0] % 3) {
    case 0: RunDatums(data + 1, size - 1); break;
    case 1: RunNewDatums(data + 1, size - 1); break;
    default: RunInnerNet(data + 1, size - 1); break;
    }
    return 0;
}
