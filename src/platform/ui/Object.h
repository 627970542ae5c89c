#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class ClassInfo;
class LayoutCoder;
template <class T> class ClassBuilder;

// Opens the reflection part of a class: its class record, its superclass as `Super`, and the
// registration function that the class's .cpp defines with UI_DEFINE_CLASS. Leaves a
// public section open.
#define UI_OBJECT(Class, SuperClass)                                                                         \
public:                                                                                                      \
    using Super = SuperClass;                                                                                \
    static const ::ui::ClassInfo& staticClassInfo();                                                         \
    const ::ui::ClassInfo& classInfo() const override {                                                      \
        return Class::staticClassInfo();                                                                     \
    }                                                                                                        \
    static void registerMembers(::ui::ClassBuilder<Class>& c);

// The root of everything the reflection knows: views, layers, gesture recognisers and
// (later) controllers. Always held by std::shared_ptr.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    static const ClassInfo& staticClassInfo();
    virtual const ClassInfo& classInfo() const;
    const std::string& className() const;
    bool isKindOfClass(const ClassInfo& cls) const;

    // Set-up after construction when made by class name (ClassRegistry::create).
    virtual void init() {}
    // Set-up when made by the layout loader: the base applies the recorded properties.
    virtual void initWithCoder(LayoutCoder& coder);
    // After every object of a layout exists and outlets and actions are connected.
    virtual void awakeFromNib() {}

    template <class T> std::shared_ptr<T> sharedAs() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
    template <class T> std::weak_ptr<T> weakAs() { return std::dynamic_pointer_cast<T>(shared_from_this()); }
};

// Connects a class's .cpp to the registry: defines staticClassInfo() and registers the class
// at start-up. Use inside the class's namespace; the name is what layouts and dumps show.
#define UI_DEFINE_CLASS(Class, NameText)                                                                     \
    const ::ui::ClassInfo& Class::staticClassInfo() {                                                        \
        static const ::ui::ClassInfo& info = ::ui::defineClass<Class>(NameText, &Class::registerMembers);    \
        return info;                                                                                         \
    }                                                                                                        \
    [[maybe_unused]] static const bool UI_CONCAT_(kClassRegistered_, __COUNTER__) =                          \
        (Class::staticClassInfo(), true);

#define UI_CONCAT_INNER_(a, b) a##b
#define UI_CONCAT_(a, b) UI_CONCAT_INNER_(a, b)

} // namespace ui
