#pragma once
#include "ui/Geometry.h"
#include "ui/Object.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class View;
struct LayoutNode;
class LayoutLoader;

// What an object made from a layout sees in initWithCoder: its recorded geometry, properties
// and children. The base implementations apply them; a subclass calls the base first and then
// does its own set-up.
class LayoutCoder {
public:
    LayoutCoder(LayoutLoader& loader, const LayoutNode& node);
    const std::string& className() const;
    const std::string& objectId() const;
    std::optional<Rect> frame() const;
    std::optional<unsigned> autoresizingMask() const;

    void applyGeometry(View& view);
    // Key paths and selector calls of the node, in file order.
    void applyProperties(Object& object);
    // Makes the children: views are added as subviews, gesture recognisers attached.
    void decodeChildren(View& view);
    // For containers with their own child handling.
    size_t childCount() const;
    std::shared_ptr<Object> decodeChild(size_t index);

    // Stops the load with a message (line numbers are added).
    void fail(const std::string& message);
    bool failed() const;

private:
    LayoutLoader& _loader;
    const LayoutNode& _node;
};

// Layout resources: data files under resources/layouts/, one per screen, cell or view class,
// loaded by name ("WorkoutViewController" -> layouts/WorkoutViewController.layout). See
// docs/layouts.md for the format. Unknown classes, properties, outlets and actions stop the
// load with a message naming file and line.
struct Layout {
    struct Result {
        std::string error;
        std::vector<std::shared_ptr<Object>> topLevelObjects;
        std::map<std::string, std::shared_ptr<Object>> objectsById;
        explicit operator bool() const { return error.empty(); }
    };

    // owner: the file's owner ("owner" in outlets and actions); when null and the file names
    // an owner class, a new owner of that class is made.
    static Result load(const std::string& name, const std::shared_ptr<Object>& owner = nullptr);
    static Result loadFile(const std::string& path, const std::shared_ptr<Object>& owner = nullptr);
    static Result parse(const std::string& text, const std::shared_ptr<Object>& owner,
                        const std::string& sourceName = "layout");
    // Names of every layout resource.
    static std::vector<std::string> availableLayouts();
    // Loads every layout resource (each with a new owner of its declared class); one message
    // per layout that fails. A test binary that links every class of the application runs it.
    static std::vector<std::string> verifyAll();

    // The first top-level object of class T (null with the error logged when the load fails).
    template <class T>
    static std::shared_ptr<T> firstObjectOfClass(const std::string& name,
                                                 const std::shared_ptr<Object>& owner = nullptr) {
        auto r = load(name, owner);
        if (!r) {
            logError(r.error);
            return nullptr;
        }
        for (auto& o : r.topLevelObjects)
            if (auto t = std::dynamic_pointer_cast<T>(o)) return t;
        logError("layout \"" + name + "\" has no top-level object of the requested class");
        return nullptr;
    }
    static void logError(const std::string& message);
};

} // namespace ui
