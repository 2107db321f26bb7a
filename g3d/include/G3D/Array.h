// Array<T>: a contiguous, growable array with G3D's operations.
//
// Choices: copies are deep; resize() value-initialises new elements, so no
// element is ever read uninitialised; elements are copied or moved when the
// array grows, so pointers into it are invalidated by growth; the sort is not
// stable. Array<bool> is not supported (it would not be contiguous).
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "G3D/debugAssert.h"

namespace G3D {

template <class T>
class Array {
    static_assert(!std::is_same<T, bool>::value, "Array<bool> is not supported");

public:
    typedef T* Iterator;
    typedef const T* ConstIterator;

    Array() {}
    Array(const T& v0) { append(v0); }
    Array(const T& v0, const T& v1) { append(v0, v1); }
    Array(const T& v0, const T& v1, const T& v2) { append(v0, v1, v2); }
    Array(const T& v0, const T& v1, const T& v2, const T& v3) { append(v0, v1, v2, v3); }

    int size() const { return static_cast<int>(m_data.size()); }
    int length() const { return size(); }
    bool empty() const { return m_data.empty(); }

    T& operator[](int i) {
        debugAssertM(i >= 0 && i < size(), "Array index out of bounds");
        return m_data[static_cast<size_t>(i)];
    }
    const T& operator[](int i) const {
        debugAssertM(i >= 0 && i < size(), "Array index out of bounds");
        return m_data[static_cast<size_t>(i)];
    }

    T& last() {
        debugAssertM(!m_data.empty(), "last() of an empty Array");
        return m_data.back();
    }
    const T& last() const {
        debugAssertM(!m_data.empty(), "last() of an empty Array");
        return m_data.back();
    }
    T& first() {
        debugAssertM(!m_data.empty(), "first() of an empty Array");
        return m_data.front();
    }
    const T& first() const {
        debugAssertM(!m_data.empty(), "first() of an empty Array");
        return m_data.front();
    }

    void append(const T& v) { m_data.push_back(v); }
    void append(const T& v0, const T& v1) {
        m_data.push_back(v0);
        m_data.push_back(v1);
    }
    void append(const T& v0, const T& v1, const T& v2) {
        m_data.push_back(v0);
        m_data.push_back(v1);
        m_data.push_back(v2);
    }
    void append(const T& v0, const T& v1, const T& v2, const T& v3) {
        m_data.push_back(v0);
        m_data.push_back(v1);
        m_data.push_back(v2);
        m_data.push_back(v3);
    }
    void append(const Array<T>& other) {
        m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
    }
    // Appends a value-initialised element and returns it.
    T& next() {
        m_data.emplace_back();
        return m_data.back();
    }
    void push(const T& v) { append(v); }

    // Removes and returns the last element.
    T pop() {
        debugAssertM(!m_data.empty(), "pop() of an empty Array");
        T v = std::move(m_data.back());
        m_data.pop_back();
        return v;
    }
    // Removes the last element without returning it.
    void popDiscard() { pop(); }

    // Removes element i by moving the last element into its slot (A,B,C minus
    // A gives C,B). Order is not kept.
    void fastRemove(int i) {
        debugAssertM(i >= 0 && i < size(), "Array index out of bounds");
        if (i < 0 || i >= size()) return;
        if (i != size() - 1) m_data[static_cast<size_t>(i)] = std::move(m_data.back());
        m_data.pop_back();
    }
    // Removes element i, keeping the order of the others.
    void remove(int i, int count = 1) {
        debugAssertM(i >= 0 && count >= 0 && i + count <= size(), "Array index out of bounds");
        if (i < 0 || count < 0 || i + count > size()) return;
        m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
    }
    // Inserts v before element i (i == size() appends).
    void insert(int i, const T& v) {
        debugAssertM(i >= 0 && i <= size(), "Array index out of bounds");
        if (i < 0 || i > size()) return;
        m_data.insert(m_data.begin() + i, v);
    }

    void resize(int n) { m_data.resize(static_cast<size_t>(std::max(0, n))); }
    void resize(int n, bool /*shrinkIfNecessary*/) { resize(n); }
    void reserve(int n) { m_data.reserve(static_cast<size_t>(std::max(0, n))); }

    // Frees the storage.
    void clear() {
        std::vector<T>().swap(m_data);
    }
    // Empties the array and keeps its capacity.
    void fastClear() { m_data.clear(); }

    // Index of the first element equal to v, or -1.
    int findIndex(const T& v) const {
        for (size_t i = 0; i < m_data.size(); ++i) {
            if (m_data[i] == v) return static_cast<int>(i);
        }
        return -1;
    }
    bool contains(const T& v) const { return findIndex(v) != -1; }

    // For arrays of pointers: deletes each element, then clears.
    void deleteAll() {
        for (size_t i = 0; i < m_data.size(); ++i) delete m_data[i];
        clear();
    }
    // For arrays of arrays (new[]).
    void invokeDeleteOnAllElements() { deleteAll(); }

    void sort() { std::sort(m_data.begin(), m_data.end()); }
    template <class Less>
    void sort(Less lessThan) {
        std::sort(m_data.begin(), m_data.end(), lessThan);
    }
    // Sorts with a G3D-style comparison returning <0, 0 or >0.
    void sort(int (*compare)(const T&, const T&)) {
        std::sort(m_data.begin(), m_data.end(),
                  [compare](const T& a, const T& b) { return compare(a, b) < 0; });
    }

    T* getCArray() { return m_data.data(); }
    const T* getCArray() const { return m_data.data(); }

    Iterator begin() { return m_data.data(); }
    Iterator end() { return m_data.data() + m_data.size(); }
    ConstIterator begin() const { return m_data.data(); }
    ConstIterator end() const { return m_data.data() + m_data.size(); }

    bool operator==(const Array<T>& other) const { return m_data == other.m_data; }
    bool operator!=(const Array<T>& other) const { return m_data != other.m_data; }

private:
    std::vector<T> m_data;
};

}  // namespace G3D
