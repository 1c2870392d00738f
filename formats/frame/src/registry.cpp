#include "frame/host_app_services.h"
#include "frame/module_globals.h"
#include "registry_tables.h"

namespace VrBm::Format::FORMAT_VERSION_NS::Internals {

namespace {

// Fills the given smart pointer with a new, empty container; it adopts the
// reference that create() hands over.
VrSmartPtr<ClassesContainer>& createClassesContainer(VrSmartPtr<ClassesContainer>& out)
{
    out = VrSmartPtr<ClassesContainer>::adopt(
        static_cast<ClassesContainer*>(ClassesContainer::desc()->create()));
    return out;
}

VrTfVariant::Type registrationType(const Registry::ClassRow& row)
{
    switch (row.array) {
        case Registry::kArrayOfUnsigned:
            return VrTfVariant::kVariantArray(unsigned(row.type));
        case Registry::kArrayOfType:
            return VrTfVariant::kVariantArray(VrTfVariant::Type(row.type));
        case Registry::kPlain:
            break;
    }
    return VrTfVariant::Type(row.type);
}

}  // namespace

const std::map<UnusedStorages::Enum, VrTfClass*>& HostAppServices::unusedStorages()
{
    StorageMap& map = Globals::storageMap();
    if (!map.empty()) return map;
    for (unsigned i = 0; i < Registry::kStorageCount; ++i) {
        const Registry::StorageRow& row = Registry::kStorageRows[i];
        // The key goes in first: a description that throws leaves it with a
        // null value.
        VrTfClass*& entry = map[UnusedStorages::Enum(row.key)];
        entry = row.describe();
    }
    return map;
}

VrSmartPtr<ClassesContainer> HostAppServices::container()
{
    unusedStorages();
    VrSmartPtr<ClassesContainer>& cached = Globals::cachedContainer();
    if (!cached.isNull()) return VrSmartPtr<ClassesContainer>(cached);

    {
        VrSmartPtr<ClassesContainer> fresh;
        cached = std::move(createClassesContainer(fresh));
    }
    // A container that cannot be created leaves nothing to fill; the caller
    // gets an empty pointer instead of a crash.
    if (cached.isNull()) return VrSmartPtr<ClassesContainer>();
    {
        VrSmartPtr<ClassesContainer> common = versionCommon::Internals::HostAppServices::container();
        cached->init(common);
    }
    for (const Registry::CommonRow& row : Registry::kCommonRows)
        cached->addClass(row.id, cached->find(row.commonId), VrTfVariant::Type(9));
    for (const Registry::ClassRow& row : Registry::kClassRows) {
        const VrTfVariant::Type type = registrationType(row);
        VrTfClass* description = row.describe();
        cached->addClass(row.id, description, type);
    }
    for (const Registry::RepresentationRow& row : Registry::kRepresentationRows) {
        if (row.pairName) {
            VrString name(row.pairName);
            cached->addRepresentation(row.id, dummyPairClass(name), row.flag);
        } else {
            cached->addRepresentation(row.id, row.getter(), row.flag);
        }
    }
    return VrSmartPtr<ClassesContainer>(cached);
}

}  // namespace VrBm::Format::FORMAT_VERSION_NS::Internals
