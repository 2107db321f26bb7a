// Intrusive reference counting: ReferenceCountedObject and
// ReferenceCountedPointer<T>.
//
// Counts are not atomic (the program has one thread). A pointer built from a
// raw T* adopts the object; the last pointer released deletes it. Building a
// pointer of one type from a pointer of another is a dynamic_cast: an upcast
// always succeeds, a downcast to the wrong type gives a null pointer.
#pragma once

#include <cstddef>

#include "G3D/debugAssert.h"

namespace G3D {

class ReferenceCountedObject {
public:
    // The number of ReferenceCountedPointers that hold this object.
    int ReferenceCountedObject_refCount = 0;

    virtual ~ReferenceCountedObject() {}

protected:
    ReferenceCountedObject() {}
    // Copying an object does not copy its count.
    ReferenceCountedObject(const ReferenceCountedObject&) : ReferenceCountedObject_refCount(0) {}
    ReferenceCountedObject& operator=(const ReferenceCountedObject&) { return *this; }
};

template <class T>
class ReferenceCountedPointer {
public:
    ReferenceCountedPointer() : m_p(nullptr) {}
    ReferenceCountedPointer(std::nullptr_t) : m_p(nullptr) {}
    // Adopts p (which may be null) and shares it with other pointers to it.
    ReferenceCountedPointer(T* p) : m_p(nullptr) { set(p); }
    ReferenceCountedPointer(const ReferenceCountedPointer& other) : m_p(nullptr) { set(other.m_p); }
    template <class S>
    ReferenceCountedPointer(const ReferenceCountedPointer<S>& other) : m_p(nullptr) {
        set(dynamic_cast<T*>(other.pointer()));
    }
    ~ReferenceCountedPointer() { release(); }

    ReferenceCountedPointer& operator=(const ReferenceCountedPointer& other) {
        set(other.m_p);
        return *this;
    }
    template <class S>
    ReferenceCountedPointer& operator=(const ReferenceCountedPointer<S>& other) {
        set(dynamic_cast<T*>(other.pointer()));
        return *this;
    }
    ReferenceCountedPointer& operator=(T* p) {
        set(p);
        return *this;
    }
    ReferenceCountedPointer& operator=(std::nullptr_t) {
        release();
        return *this;
    }

    T* pointer() const { return m_p; }
    T* operator->() const {
        debugAssertM(m_p != nullptr, "Dereferenced a null reference");
        return m_p;
    }
    T& operator*() const {
        debugAssertM(m_p != nullptr, "Dereferenced a null reference");
        return *m_p;
    }
    bool isNull() const { return m_p == nullptr; }
    bool notNull() const { return m_p != nullptr; }
    explicit operator bool() const { return m_p != nullptr; }

    bool isLastReference() const { return m_p && m_p->ReferenceCountedObject_refCount == 1; }

    template <class S>
    bool operator==(const ReferenceCountedPointer<S>& o) const { return m_p == o.pointer(); }
    template <class S>
    bool operator!=(const ReferenceCountedPointer<S>& o) const { return m_p != o.pointer(); }
    bool operator==(const T* p) const { return m_p == p; }
    bool operator!=(const T* p) const { return m_p != p; }
    bool operator==(std::nullptr_t) const { return m_p == nullptr; }
    bool operator!=(std::nullptr_t) const { return m_p != nullptr; }
    // Ordering by address, so references can key an ordered Table.
    bool operator<(const ReferenceCountedPointer& o) const { return m_p < o.m_p; }

private:
    void set(T* p) {
        if (p == m_p) return;
        if (p) ++p->ReferenceCountedObject_refCount;
        release();
        m_p = p;
    }
    void release() {
        T* p = m_p;
        m_p = nullptr;
        if (p && --p->ReferenceCountedObject_refCount <= 0) delete p;
    }

    T* m_p;
};

}  // namespace G3D
