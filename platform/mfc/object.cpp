#include "kvrtk/platform/mfc/object.h"

#include <cstring>
#include <map>
#include <string>

#include "kvrtk/platform/mfc/archive.h"

namespace {
std::map<std::string, const CRuntimeClass*>& registry() {
    static std::map<std::string, const CRuntimeClass*> classes;
    return classes;
}
}  // namespace

CRuntimeClass::CRuntimeClass(const char* name, int size, UINT schema, CObject* (*factory)(),
                             const CRuntimeClass* base)
    : m_lpszClassName(name), m_nObjectSize(size), m_wSchema(schema), m_pfnCreateObject(factory),
      m_pBaseClass(base) {
    registry()[name] = this;
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
        if (c == base) return true;
    }
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className) {
    if (!className) return nullptr;
    auto it = registry().find(className);
    return it == registry().end() ? nullptr : it->second;
}

CObject* CRuntimeClass::CreateObject(const char* className) {
    const CRuntimeClass* cls = FromName(className);
    return cls ? cls->CreateObject() : nullptr;
}

const CRuntimeClass CObject::classCObject("CObject", static_cast<int>(sizeof(CObject)), 0xFFFFu, nullptr, nullptr);

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

bool CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFFu; }
