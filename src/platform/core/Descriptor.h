#pragma once

namespace core {

// A file descriptor, closed with the object.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : _fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept
        : _fd(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            _fd = other.release();
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return _fd; }
    explicit operator bool() const { return _fd >= 0; }
    // Hands the descriptor over; the object holds none afterwards.
    int release() {
        const int fd = _fd;
        _fd = -1;
        return fd;
    }
    // Closes the descriptor it holds, if any.
    void reset();

private:
    int _fd = -1;
};

} // namespace core
