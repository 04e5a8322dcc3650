// CObject with run-time class information: a registry of classes by name with
// their schema and factory, so that archives can name and re-create objects.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CObject;
class CArchive;

#define VERSIONABLE_SCHEMA 0x80000000u

struct CRuntimeClass {
    CRuntimeClass(const char* name, int size, UINT schema, CObject* (*factory)(),
                  const CRuntimeClass* base);
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const;  // null when the class is not creatable
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    static const CRuntimeClass* FromName(const char* className);
    static CObject* CreateObject(const char* className);
};

class CObject {
public:
    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass() { return &classCObject; }
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    bool IsKindOf(const CRuntimeClass* cls) const;
    bool IsSerializable() const;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                  \
public:                                                              \
    static const CRuntimeClass class##class_name;                    \
    static const CRuntimeClass* GetThisClass() { return &class##class_name; } \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                \
    DECLARE_DYNAMIC(class_name)                                      \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define KV_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, factory)               \
    const CRuntimeClass class_name::class##class_name(#class_name,                       \
        static_cast<int>(sizeof(class_name)), schema, factory, RUNTIME_CLASS(base_name)); \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
    KV_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFFu, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)                               \
    CObject* class_name::CreateObject() { return new class_name; }               \
    KV_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFFu, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_name, schema)                          \
    CObject* class_name::CreateObject() { return new class_name; }               \
    KV_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, class_name::CreateObject)

KVRTK_API_END
