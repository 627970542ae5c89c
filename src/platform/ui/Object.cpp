/*
 * Gives the root class its record, created on first use without a superclass. Name and kind
 * queries go through the virtual classInfo(), so a subclass answers with its own record.
 */
#include "ui/Object.h"

#include "ui/Layout.h"
#include "ui/Reflection.h"

namespace ui {

const ClassInfo& Object::staticClassInfo() {
    static const ClassInfo& info = ClassRegistry::shared().define("Object", nullptr, {});
    return info;
}

const ClassInfo& Object::classInfo() const {
    return staticClassInfo();
}

const std::string& Object::className() const {
    return classInfo().name();
}

bool Object::isKindOfClass(const ClassInfo& cls) const {
    return classInfo().isSubclassOf(cls);
}

void Object::initWithCoder(LayoutCoder& coder) {
    coder.applyProperties(*this);
}

} // namespace ui
