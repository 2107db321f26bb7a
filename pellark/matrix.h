// Matrix<T>: a small dense matrix of floats or doubles, stored by rows, with
// deep copies. Element (i, j) is row i, column j, reached as m[i][j].
//
// Sizes that do not fit (a row or column index out of range, operands of the
// wrong shape) raise a debug assertion, and the operation then stays inside
// both matrices: an out-of-range element reads as 0 and a write to it is
// discarded, and the arithmetic uses only the overlap of the two shapes.
#pragma once

#include <vector>

#include "G3D/debugAssert.h"

template <class T>
class Matrix {
public:
    // Mutable access to one row; its operator[] checks the column.
    class Row {
    public:
        T& operator[](int column) {
            debugAssert(column >= 0 && column < _width);
            if (m_row == nullptr || column < 0 || column >= _width) {
                *m_sink = T();
                return *m_sink;
            }
            return m_row[column];
        }
        int size() const { return _width; }

    private:
        friend class Matrix;
        Row(T* row, int width, T* sink) : m_row(row), _width(width), m_sink(sink) {}
        T* m_row;
        int _width;
        T* m_sink;
    };

    // Read-only access to one row; its operator[] checks the column.
    class ConstRow {
    public:
        T operator[](int column) const {
            debugAssert(column >= 0 && column < _width);
            if (m_row == nullptr || column < 0 || column >= _width) return T();
            return m_row[column];
        }
        int size() const { return _width; }

    private:
        friend class Matrix;
        ConstRow(const T* row, int width) : m_row(row), _width(width) {}
        const T* m_row;
        int _width;
    };

    // A rows x columns matrix of zeros (rows first). Either size may be 0;
    // a negative size raises a debug assertion and is taken as 0.
    Matrix(int rows, int columns)
        : _width(columns < 0 ? 0 : columns), _height(rows < 0 ? 0 : rows), _sink() {
        debugAssert(rows >= 0 && columns >= 0);
        _data.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height), T());
    }
    Matrix(const Matrix& other) = default;
    ~Matrix() = default;
    // Deep copy; self-assignment is safe.
    Matrix& operator=(const Matrix& other) = default;

    int numRows() const { return _height; }
    int numCols() const { return _width; }

    // Row index, so that m[index][j] is element (index, j).
    Row operator[](int index) {
        debugAssert(index >= 0 && index < _height);
        if (index < 0 || index >= _height) return Row(nullptr, 0, &_sink);
        return Row(&_data[static_cast<size_t>(index) * _width], _width, &_sink);
    }
    ConstRow operator[](int index) const {
        debugAssert(index >= 0 && index < _height);
        if (index < 0 || index >= _height) return ConstRow(nullptr, 0);
        return ConstRow(&_data[static_cast<size_t>(index) * _width], _width);
    }

    // The numCols() x numRows() matrix t with t[j][i] = m[i][j].
    Matrix transpose() const {
        Matrix t(_width, _height);
        for (int i = 0; i < _height; ++i)
            for (int j = 0; j < _width; ++j) t.at(j, i) = at(i, j);
        return t;
    }

    // Element-wise sum, of this matrix's size. With mismatched sizes (after
    // the assertion) elements missing from other count as 0.
    Matrix operator+(const Matrix& other) const {
        debugAssert(other._width == _width);
        debugAssert(other._height == _height);
        Matrix sum(*this);
        const int rows = _height < other._height ? _height : other._height;
        const int cols = _width < other._width ? _width : other._width;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) sum.at(i, j) += other.at(i, j);
        return sum;
    }

    // The product: numRows() x other.numCols(); element (i, j) accumulates
    // this[i][k] * other[k][j] in T for k = 0, 1, ... With mismatched inner
    // sizes (after the assertion) k runs over the shorter of the two.
    Matrix operator*(const Matrix& other) const {
        debugAssert(other._height == _width);
        Matrix product(_height, other._width);
        const int inner = _width < other._height ? _width : other._height;
        for (int i = 0; i < _height; ++i)
            for (int j = 0; j < other._width; ++j) {
                T sum = T();
                for (int k = 0; k < inner; ++k) sum += at(i, k) * other.at(k, j);
                product.at(i, j) = sum;
            }
        return product;
    }

    // A copy of m with every element multiplied by scalar.
    static Matrix scale(const T& scalar, const Matrix& m) {
        Matrix out(m);
        for (T& v : out._data) v *= scalar;
        return out;
    }

    // Sum over rows, then columns, of m1[i][j] * m2[i][j], accumulated in T.
    // With mismatched sizes (after the assertion) only the overlap counts.
    friend T dot(const Matrix& m1, const Matrix& m2) {
        debugAssert(m1.numCols() == m2.numCols() && m1.numRows() == m2.numRows());
        const int rows = m1._height < m2._height ? m1._height : m2._height;
        const int cols = m1._width < m2._width ? m1._width : m2._width;
        T sum = T();
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) sum += m1.at(i, j) * m2.at(i, j);
        return sum;
    }

private:
    // Unchecked element access for in-range indices.
    T& at(int i, int j) { return _data[static_cast<size_t>(i) * _width + j]; }
    const T& at(int i, int j) const { return _data[static_cast<size_t>(i) * _width + j]; }

    int _width;   // columns
    int _height;  // rows
    // Rows one after another; a matrix owns its elements, copies are deep.
    std::vector<T> _data;
    // Where writes through an out-of-range index go (reset to 0 on each).
    T _sink;
};

// scalar x m, the operator form of Matrix<T>::scale.
template <class T>
Matrix<T> operator*(const T& scalar, const Matrix<T>& m) {
    return Matrix<T>::scale(scalar, m);
}
