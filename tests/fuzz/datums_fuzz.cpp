// Coordinate-system text forms: the first input byte picks the classic
// system, the new-form system or the projection of one of the 30 projection
// types; the rest is its text. A failed read leaves the system as it was; a
// successful one writes a text that reads back to a system writing the same
// text.
#include <memory>
#include <string>
#include <vector>

#include "kvrtk/platform/datum/kvdatum.h"
#include "fuzz_support.h"
#include "text_form_check.h"

namespace {

using kvfuzz::Kind;
using kvfuzz::Record;

// Every part of a system filled with values of its own.
template <class T>
void FillCommon(T& d) {
    d.strName = L"北京54-3度带";
    d.vSetSevenPar(1, -12.5, 130.25, 45.125, 0.5, -1.25, 2.0, 3.5);
    d.vSetFourParamter(1, 3'000'000.0, 500'000.0, 12.5, -8.25, 0.0001, 1.000002);
}

std::unique_ptr<CDatum> FilledClassic() {
    auto d = std::make_unique<CDatum>();
    FillCommon(*d);
    d->dN0 = 0;
    d->dE0 = 500000;
    d->vSetL0(117.0 * 3.14159265358979323846 / 180.0);
    return d;
}

std::unique_ptr<CDatumNew> FilledNew(int type) {
    auto d = std::make_unique<CDatumNew>();
    FillCommon(*d);
    d->bSetDatumType(type);
    if (CDatumBase* p = d->pGetDatumBase()) {
        p->dE0 = 500000;
        p->dOLon = 2.0420;
        p->dOLat = 0.5;
        p->dParallel_One = 0.4;
        p->dParallel_Two = 0.6;
    }
    return d;
}

std::unique_ptr<CDatumBase> FilledProjection(int type) {
    std::unique_ptr<CDatumBase> p(CDatumBase::pCreate(type));
    if (!p) p = std::make_unique<CDatumBase>();
    p->dE0 = 500000;
    p->dN0 = -100;
    p->dOLon = 2.0420;
    p->dOLat = 0.5;
    p->dScale = 0.9996;
    return p;
}

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> k;
        k.push_back(Record<CDatum>(
            "classic", FilledClassic, FilledClassic, [](CDatum& d, CStdioFileCe& f) { return d.bReadFile(f); },
            [](CDatum& d, CStdioFileCe& f) { d.vWriteFile(f); }));
        k.push_back(Record<CDatumNew>(
            "new-form", [] { return FilledNew(29); }, [] { return FilledNew(29); },
            [](CDatumNew& d, CStdioFileCe& f) { return d.bReadFile(f); },
            [](CDatumNew& d, CStdioFileCe& f) { d.vWriteFile(f); }));
        for (int type = kDatumTypeMin; type <= kDatumTypeMax; ++type) {
            k.push_back(Record<CDatumBase>(
                "projection-" + std::to_string(type), [type] { return FilledProjection(type); },
                [type] { return FilledProjection(type); },
                [](CDatumBase& d, CStdioFileCe& f) { return d.bReadFile(f); },
                [](CDatumBase& d, CStdioFileCe& f) { d.vWriteFile(f); }));
        }
        return k;
    }();
    return kinds;
}

void WriteSeeds(const kvfuzz::Seeds& seeds) {
    const auto& kinds = Kinds();
    for (size_t k = 0; k < kinds.size(); ++k) {
        const std::string prefix(1, static_cast<char>(k));
        if (k < 2) {
            seeds.AddInLanguages(kinds[k].name, kinds[k].seed, prefix);
        } else {
            seeds.Add(kinds[k].name, prefix + kvfuzz::TextOf(kinds[k].seed));
        }
    }
    // New-form systems of other projection types, with their projection inside.
    for (int type : {1, 2, 5, 12, 20, 30}) {
        seeds.Add("new-form-" + std::to_string(type),
                  std::string(1, 1) + kvfuzz::TextOf([&](CStdioFileCe& f) { FilledNew(type)->vWriteFile(f); }));
    }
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
    const auto& kinds = Kinds();
    kinds[data[0] % kinds.size()].run(kvfuzz::InputFile(data + 1, size - 1));
    return 0;
}
