// Table<K, V>: a map from keys to values with G3D's operations.
//
// Choice: an ordered map, so iteration is deterministic and int keys come in
// ascending order. Iterators yield entries with the members `key` and `value`.
// operator[] and get(k) on a missing key raise the debug assertion
// "Key not found" and then return a default-inserted value, so going on after
// an ignored assertion is safe. remove(k) on a missing key raises the same
// assertion and changes nothing.
#pragma once

#include <map>
#include <utility>

#include "G3D/Array.h"
#include "G3D/debugAssert.h"

namespace G3D {

template <class Key, class Value>
class Table {
public:
    struct Entry {
        Key key;
        Value value;
    };

private:
    typedef std::map<Key, Entry> Map;

public:
    class Iterator {
    public:
        Iterator() {}
        explicit Iterator(typename Map::iterator it) : m_it(it) {}
        Entry& operator*() const { return m_it->second; }
        Entry* operator->() const { return &m_it->second; }
        Iterator& operator++() {
            ++m_it;
            return *this;
        }
        bool operator==(const Iterator& o) const { return m_it == o.m_it; }
        bool operator!=(const Iterator& o) const { return m_it != o.m_it; }

    private:
        typename Map::iterator m_it;
    };

    class ConstIterator {
    public:
        ConstIterator() {}
        explicit ConstIterator(typename Map::const_iterator it) : m_it(it) {}
        const Entry& operator*() const { return m_it->second; }
        const Entry* operator->() const { return &m_it->second; }
        ConstIterator& operator++() {
            ++m_it;
            return *this;
        }
        bool operator==(const ConstIterator& o) const { return m_it == o.m_it; }
        bool operator!=(const ConstIterator& o) const { return m_it != o.m_it; }

    private:
        typename Map::const_iterator m_it;
    };

    int size() const { return static_cast<int>(m_map.size()); }

    void set(const Key& k, const Value& v) {
        auto it = m_map.find(k);
        if (it == m_map.end()) {
            m_map.emplace(k, Entry{k, v});
        } else {
            it->second.value = v;
        }
    }

    bool containsKey(const Key& k) const { return m_map.find(k) != m_map.end(); }

    // The value for k; a missing key asserts "Key not found" (see above).
    Value& get(const Key& k) {
        auto it = m_map.find(k);
        if (it == m_map.end()) {
            debugAssertM(false, "Key not found");
            it = m_map.emplace(k, Entry{k, Value()}).first;
        }
        return it->second.value;
    }
    const Value& get(const Key& k) const { return const_cast<Table*>(this)->get(k); }
    Value& operator[](const Key& k) { return get(k); }
    const Value& operator[](const Key& k) const { return get(k); }

    // Copies the value for k into out and returns true, or returns false.
    bool get(const Key& k, Value& out) const {
        auto it = m_map.find(k);
        if (it == m_map.end()) return false;
        out = it->second.value;
        return true;
    }
    // Pointer to the value for k, or null.
    Value* getPointer(const Key& k) {
        auto it = m_map.find(k);
        return it == m_map.end() ? nullptr : &it->second.value;
    }
    const Value* getPointer(const Key& k) const {
        auto it = m_map.find(k);
        return it == m_map.end() ? nullptr : &it->second.value;
    }

    // Removes k; a missing key asserts "Key not found" and changes nothing.
    void remove(const Key& k) {
        auto it = m_map.find(k);
        if (it == m_map.end()) {
            debugAssertM(false, "Key not found");
            return;
        }
        m_map.erase(it);
    }

    void clear() { m_map.clear(); }

    Array<Key> getKeys() const {
        Array<Key> keys;
        for (auto& kv : m_map) keys.append(kv.first);
        return keys;
    }
    void getKeys(Array<Key>& keys) const { keys = getKeys(); }

    Iterator begin() { return Iterator(m_map.begin()); }
    Iterator end() { return Iterator(m_map.end()); }
    ConstIterator begin() const { return ConstIterator(m_map.begin()); }
    ConstIterator end() const { return ConstIterator(m_map.end()); }

private:
    Map m_map;
};

}  // namespace G3D
