// A window that holds what the user typed and has not stored yet. The end of the run asks
// before it drops such input, whichever window holds it.
#pragma once

namespace vnt {

class TypedInput {
public:
    virtual ~TypedInput() = default;
    // True while something typed, put in or taken out differs from what the window loaded.
    virtual bool hasTypedInput() const = 0;
};

} // namespace vnt
