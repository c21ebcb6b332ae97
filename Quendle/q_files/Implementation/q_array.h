// qarray: the engine's growable array template. Storage comes from array new
// and delete (elements are constructed and destroyed), or from the owner
// (storage mode 2), which the array then never frees or replaces.
// An array belongs to one thread at a time.
#pragma once

#include <cassert>
#include <functional>
#include <utility>

#include "q_types.h"

enum
{
    QARRAY_STORAGE_OWN = 0,
    QARRAY_STORAGE_OWNER = 2, // the owner's storage: never freed, never grown
};

// Work that does not depend on the element type.
// Capacity after one growth step: + increment, or + half (at least + 1).
s32 qarray_NextCapacity(s32 Capacity, s32 GrowIncrement);
// Logs a refused operation (what, requested size, count, capacity).
void qarray_Refuse(const char* pWhat, s32 Requested, s32 Count, s32 Capacity);

template <class T>
class qarray
{
public:
    qarray() : m_Count(0), m_pItems(NULL), m_Capacity(0), m_StorageMode(QARRAY_STORAGE_OWN), m_GrowIncrement(0) {}

    // The copy holds exactly the source's elements (capacity = count).
    qarray(const qarray& Src)
        : m_Count(Src.m_Count), m_pItems(NULL), m_Capacity(Src.m_Count), m_StorageMode(QARRAY_STORAGE_OWN),
          m_GrowIncrement(0)
    {
        if (m_Capacity > 0)
        {
            m_pItems = new T[m_Capacity];
            for (s32 i = 0; i < m_Count; i++)
                m_pItems[i] = Src.m_pItems[i];
        }
    }

    // Copies the elements. Into the owner's storage only when they fit
    // (refused otherwise, leaving the array unchanged).
    qarray& operator=(const qarray& Src)
    {
        if (this == &Src)
            return *this;
        if (m_StorageMode == QARRAY_STORAGE_OWNER)
        {
            if (Src.m_Count > m_Capacity)
            {
                qarray_Refuse("qarray::operator=", Src.m_Count, m_Count, m_Capacity);
                return *this;
            }
            for (s32 i = 0; i < Src.m_Count; i++)
                m_pItems[i] = Src.m_pItems[i];
            m_Count = Src.m_Count;
            return *this;
        }
        qarray Copy(Src);
        std::swap(m_Count, Copy.m_Count);
        std::swap(m_pItems, Copy.m_pItems);
        std::swap(m_Capacity, Copy.m_Capacity);
        return *this;
    }

    ~qarray()
    {
        if (m_StorageMode != QARRAY_STORAGE_OWNER)
            delete[] m_pItems;
    }

    T& operator[](s32 i) { return m_pItems[i]; }
    const T& operator[](s32 i) const { return m_pItems[i]; }

    s32 GetCount() const { return m_Count; }
    s32 GetCapacity() const { return m_Capacity; }
    T* GetItems() { return m_pItems; }
    const T* GetItems() const { return m_pItems; }
    s32 GetStorageMode() const { return m_StorageMode; }
    s32 GetGrowIncrement() const { return m_GrowIncrement; }
    void SetGrowIncrement(s32 Increment) { m_GrowIncrement = Increment; }
    // Forgets the elements; the storage stays.
    void Clear() { m_Count = 0; }
    // Forgets the elements from n on (n below the count); the storage stays.
    void Truncate(s32 n)
    {
        if (n >= 0 && n < m_Count)
            m_Count = n;
    }

    // Runs on the owner's storage of Capacity elements, the first Count of
    // them in use; the array's own storage (if any) is destroyed.
    void SetOwnerStorage(T* pItems, s32 Capacity, s32 Count = 0)
    {
        assert(Capacity >= 0 && Count >= 0 && Count <= Capacity);
        if (m_StorageMode != QARRAY_STORAGE_OWNER)
            delete[] m_pItems;
        m_pItems = pItems;
        m_Capacity = Capacity;
        m_Count = Count;
        m_StorageMode = QARRAY_STORAGE_OWNER;
    }

    // Appends a copy of Item; false (nothing added) when full owner storage
    // would have to grow.
    bool Append(const T& Item)
    {
        // Growing destroys the old storage: an element of this array being
        // appended to it is copied out first.
        if (m_Count + 1 > m_Capacity && std::less_equal<const T*>()(m_pItems, &Item) &&
            std::less<const T*>()(&Item, m_pItems + m_Count))
        {
            T Copy(Item);
            return Append(Copy);
        }
        T* pSlot = Append();
        if (!pSlot)
            return false;
        *pSlot = Item;
        return true;
    }

    // Appends a slot and returns it (NULL when full owner storage would have
    // to grow).
    T* Append()
    {
        if (m_Count + 1 > m_Capacity && !Grow(m_Count))
            return NULL;
        return &m_pItems[m_Count++];
    }

    // Opens slot i (0 to count), moving the later elements up one place, and
    // returns it; its content is unspecified. NULL when full owner storage
    // would have to grow.
    T* InsertAt(s32 i)
    {
        assert(i >= 0 && i <= m_Count);
        if (m_Count + 1 > m_Capacity)
        {
            if (!Grow(i))
                return NULL;
        }
        else
        {
            for (s32 j = m_Count; j > i; j--)
                m_pItems[j] = std::move(m_pItems[j - 1]);
        }
        m_Count++;
        return &m_pItems[i];
    }

    // Reallocates to exactly n elements, keeping the count. Refused (false)
    // below the count, which would drop elements the count still claims, and
    // on the owner's storage, which the array must not replace.
    bool SetCapacity(s32 n)
    {
        if (n == m_Capacity)
            return true;
        if (n < m_Count || m_StorageMode == QARRAY_STORAGE_OWNER)
        {
            qarray_Refuse("qarray::SetCapacity", n, m_Count, m_Capacity);
            return false;
        }
        Reallocate(n, m_Count);
        return true;
    }

private:
    // One growth step; the elements from Gap on land one place further up,
    // leaving slot Gap open (Gap = count for an append).
    bool Grow(s32 Gap)
    {
        if (m_StorageMode == QARRAY_STORAGE_OWNER)
        {
            qarray_Refuse("qarray grow", m_Count + 1, m_Count, m_Capacity);
            return false;
        }
        Reallocate(qarray_NextCapacity(m_Capacity, m_GrowIncrement), Gap);
        return true;
    }

    void Reallocate(s32 NewCapacity, s32 Gap)
    {
        T* pNew = new T[NewCapacity];
        for (s32 i = 0; i < Gap; i++)
            pNew[i] = std::move(m_pItems[i]);
        for (s32 i = Gap; i < m_Count; i++)
            pNew[i + 1] = std::move(m_pItems[i]);
        delete[] m_pItems;
        m_pItems = pNew;
        m_Capacity = NewCapacity;
    }

    s32 m_Count;
    T* m_pItems;
    s32 m_Capacity;
    s32 m_StorageMode;
    s32 m_GrowIncrement;
};
