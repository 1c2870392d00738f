// The classes container of the format loader and the version-independent
// container of the common classes.
#pragma once

#include <map>
#include <vector>

#include "bim/export.h"
#include "vrbase/typeframework.h"

namespace VrBm::Format {

class VRBIM_API ClassesContainer : public VrTfCounted {
public:
    // One call made on a container, kept so that its history can be shown.
    struct Call {
        enum Kind { kInit, kAddClass, kAddRepresentation } kind;
        unsigned id;
        VrTfClass* cls;
        int type;
        bool flag;
    };

    static VrRxClass* desc();

    void init(const VrSmartPtr<ClassesContainer>& common);
    VrTfClass* find(unsigned id) const;
    void addClass(unsigned id, VrTfClass* cls, VrTfVariant::Type type);
    void addRepresentation(unsigned id, VrTfClass* runtimeClass, bool flag);

    const std::vector<Call>& calls() const { return m_calls; }
    bool hasType(unsigned id) const { return m_types.count(id) != 0; }
    int typeOf(unsigned id) const;
    std::vector<VrTfClass*> representationsOf(unsigned id) const;

    ClassesContainer();
    ~ClassesContainer() override;

private:
    std::map<unsigned, VrTfClass*> m_classes;
    // The container init() was given: find() answers from it what this one
    // does not hold.
    VrSmartPtr<ClassesContainer> m_common;
    std::map<unsigned, int> m_types;
    // The representations are answered from the call records.
    std::vector<Call> m_calls;
};

namespace versionCommon::Internals {
// The common classes: one class per common id from kFirstCommonId to
// kLastCommonId, named "common N".
class VRBIM_API HostAppServices {
public:
    static constexpr unsigned kFirstCommonId = 4504;
    static constexpr unsigned kLastCommonId = 6999;
    static VrSmartPtr<ClassesContainer> container();
};
}  // namespace versionCommon::Internals

}  // namespace VrBm::Format

namespace VrHostTesting {
// The next ClassesContainer::desc()->create() gives null, as a host that
// cannot make a container would; the calls after it create again.
VRBIM_API void failNextContainerCreate();
}  // namespace VrHostTesting
