// NamedArray<T>: values kept both in insertion order and by a unique name.
//
// Entities keep their parts, joints and servos in three of these and the
// World keeps its entities in one. Loops go through the array (insertion
// order), lookups by name through the table. A removal moves the last value
// into the freed slot, so the order is not kept across removals.
#pragma once

#include <string>

#include "G3D/Array.h"
#include "G3D/Table.h"
#include "G3D/debugAssert.h"

namespace vosk {

template <class T>
class NamedArray {
public:
    // kindName fills the first placeholder of the two messages ("part",
    // "joint", "servo", "Entity").
    explicit NamedArray(const std::string& kindName) : typeName(kindName) {}

    // Appends value under name. A name already present is a programming
    // error ("A %s named '%s' already exists."); if execution goes on, the
    // value is appended again and the name maps to the newest value.
    void add(const std::string& name, const T& value) {
        debugAssertM(! table.containsKey(name),
                     "A " + typeName + " named '" + name + "' already exists.");
        array.append(value);
        table.set(name, value);
    }

    // The value stored under name. A missing name is a programming error
    // ("No %s named '%s'."); choice: after that the call yields a reference
    // to a default value (null for pointers), never a table entry, so the
    // container is left unchanged.
    T& operator[](const std::string& name) {
        T* v = table.getPointer(name);
        if (v == nullptr) {
            debugAssertM(table.containsKey(name),
                         "No " + typeName + " named '" + name + "'.");
            m_missing = T();
            return m_missing;
        }
        return *v;
    }
    const T& operator[](const std::string& name) const {
        return const_cast<NamedArray*>(this)->operator[](name);
    }

    // The value at position index of the insertion-ordered array.
    T& operator[](int index) { return array[index]; }
    const T& operator[](int index) const { return array[index]; }

    int size() const { return array.size(); }

    bool containsKey(const std::string& name) const { return table.containsKey(name); }

    // Copies the value out and returns true when name is present; otherwise
    // returns false and leaves value alone. Never asserts.
    bool get(const std::string& name, T& value) const { return table.get(name, value); }

    // Removes the value stored under name; the last value of the array moves
    // into its slot. A missing name raises the table's "Key not found" and
    // changes nothing.
    void remove(const std::string& name) {
        const T* v = table.getPointer(name);
        if (v == nullptr) {
            table.remove(name);
            return;
        }
        const int i = array.findIndex(*v);
        if (i >= 0) {
            array.fastRemove(i);
        }
        table.remove(name);
    }

    // Empties both array and table; the values are not deleted.
    void clear() {
        array.clear();
        table.clear();
    }

    // For pointer values: deletes every value once, then empties both.
    void deleteAll() {
        array.deleteAll();
        table.clear();
    }

    G3D::Array<T> array;
    G3D::Table<std::string, T> table;
    std::string typeName;

private:
    T m_missing = T();
};

}  // namespace vosk
