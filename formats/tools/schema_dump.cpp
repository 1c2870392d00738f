// schema-dump MODULE REPORT: loads a format module as the host does and
// prints what it registers, one JSON object per line.
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iostream>
#include <string>

#include "bim/runtime_property.h"
#include "format_module.h"
#include "vrbase/recorder.h"

namespace {

std::string json(const wchar_t* text)
{
    std::string out = "\"";
    // The bytes are read as unsigned char because a signed char would make those from 0x80 up
    // negative, and the test against 0x20 below would then escape them as control characters.
    for (unsigned char c : VrHostTesting::narrow(text)) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
    }
    return out + "\"";
}

// A missing class gives a bare null, which a reader can tell from a class that is named "null",
// since names are quoted.
std::string classRef(const VrRxClass* cls)
{
    return cls ? json(cls->name()) : "null";
}

// Returns members without the enclosing braces, so that printClasses() can put them after a
// property's name or use them alone for an item property. A mode that was not set prints as 0; an
// unset size prints as null.
std::string modes(const VrBmRuntimeProperty* p)
{
    std::string s = "\"fieldType\":" + std::to_string(p->fieldType()) +
                    ",\"loadingMode\":" + std::to_string(p->loadingMode()) +
                    ",\"itemMode\":" + std::to_string(p->itemMode()) +
                    ",\"type\":" + std::to_string(int(p->type())) +
                    ",\"size\":" + (p->hasSize() ? std::to_string(p->size()) : std::string("null")) +
                    ",\"complexType\":" + classRef(p->complexTypeInfo());
    return s;
}

// Replays the call records in the order they were made, so an id that was added twice shows up
// twice, although find() would answer with the later class.
void printRegistry(const VrBm::Format::ClassesContainer& c)
{
    using Call = VrBm::Format::ClassesContainer::Call;
    for (const Call& call : c.calls()) {
        switch (call.kind) {
            case Call::kInit:
                std::cout << "{\"call\":\"init\"}\n";
                break;
            case Call::kAddClass:
                std::cout << "{\"call\":\"addClass\",\"id\":" << call.id
                          << ",\"class\":" << classRef(call.cls) << ",\"type\":" << call.type << "}\n";
                break;
            case Call::kAddRepresentation:
                std::cout << "{\"call\":\"addRepresentation\",\"id\":" << call.id
                          << ",\"runtime\":" << classRef(call.cls)
                          << ",\"flag\":" << (call.flag ? "true" : "false") << "}\n";
                break;
        }
    }
}

void printClasses()
{
    std::vector<VrTfClass*> classes = liveVrTfClasses();
    // Sorting by name makes the report independent of the order in which the live classes are
    // handed over.
    std::sort(classes.begin(), classes.end(),
              [](VrTfClass* a, VrTfClass* b) { return std::wcscmp(a->name(), b->name()) < 0; });
    for (VrTfClass* cls : classes) {
        // Three outcomes: null when the class has no such attribute, otherwise the attribute's
        // value as true or false.
        std::string referable = "null";
        for (VrTfAttribute* a : cls->attributes())
            if (a->name().compare(L"referable") == 0) referable = a->value().getBool() ? "true" : "false";
        std::cout << "{\"name\":" << json(cls->name()) << ",\"referable\":" << referable
                  << ",\"parent\":" << classRef(cls->parent()) << ",\"properties\":[";
        bool first = true;
        for (VrTfProperty* tp : cls->properties()) {
            // The cast is unchecked: it relies on the properties of all live classes being
            // VrBmRuntimeProperty objects.
            auto* p = static_cast<VrBmRuntimeProperty*>(tp);
            std::cout << (first ? "" : ",") << "{\"name\":" << json(p->name().kwszPtr()) << "," << modes(p)
                      << ",\"item\":";
            // Goes one level deep: an item property of the item itself is not printed.
            if (const VrBmRuntimeProperty* item = p->refPropertyInfo())
                std::cout << "{" << modes(item) << "}";
            else
                std::cout << "null";
            std::cout << "}";
            first = false;
        }
        std::cout << "]}\n";
    }
}

int usage()
{
    std::cerr << "usage: schema-dump MODULE registry|classes|storages\n";
    return 2;
}

}  // namespace

// Exit codes: 2 for wrong arguments, 1 for a load error or failed output, 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 3) return usage();
    const std::string report = argv[2];
    // Checked before the module is loaded, so a misspelt report name runs none of the module's
    // code.
    if (report != "registry" && report != "classes" && report != "storages") return usage();
    try {
        VrHost::FormatModule module(argv[1]);
        int32_t version[4];
        module.getApiVersion(version);
        VrRxModule* object = module.createModuleObject();
        object->initApp();
        {
            // The inner scope drops this container reference before uninitApp() and unload(), so
            // the tool does not hold it while the module is torn down.
            VrSmartPtr<VrBm::Format::ClassesContainer> container = module.container();
            const std::map<int, VrTfClass*>& storages = module.unusedStorages();
            if (report == "registry" && container.get()) printRegistry(*container.get());
            if (report == "classes") printClasses();
            if (report == "storages")
                for (const auto& [key, cls] : storages)
                    std::cout << "{\"key\":" << key << ",\"class\":" << classRef(cls) << "}\n";
        }
        object->uninitApp();
        object->destroyModule();
        module.unload();
    } catch (const VrHost::LoadError& e) {
        std::cerr << "schema-dump: " << e.what() << "\n";
        return 1;
    }
    // Flushing first brings a pending write error into the stream state, which the exit code is
    // taken from.
    std::cout.flush();
    return std::cout ? 0 : 1;
}
