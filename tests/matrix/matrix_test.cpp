/*
 * Tests a Matrix template: rows-first construction with zeroed elements, deep copies, transpose,
 * products, sums, scaling and dot. They also cover how mismatched sizes, out-of-range indices and
 * negative sizes are handled. An AssertionRecorder in each test catches the debug assertions, so a
 * failed check is recorded and the call goes on instead of stopping the process. The tests compare
 * the recorded expressions in order and check that results use only the overlapping elements.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "G3D/debugAssert.h"
#include "common/assertionrecorder.h"
#include "matrix.h"

namespace {

using testsupport::AssertionRecorder;

// Values are taken row by row: element k goes to row k / cols and column k % cols. For example,
// with 2 columns, k = 3 lands in [1][1]. Elements left without a value stay zero.
Matrix<float> fromRows(int rows, int cols, std::initializer_list<float> values) {
    Matrix<float> m(rows, cols);
    int k = 0;
    for (float v : values) {
        m[k / cols][k % cols] = v;
        ++k;
    }
    return m;
}

void expectEqual(const Matrix<float>& a, const Matrix<float>& b) {
    // An ASSERT inside this helper ends only the helper, and the calling test goes on; the failure
    // is still recorded.
    ASSERT_EQ(a.numRows(), b.numRows());
    ASSERT_EQ(a.numCols(), b.numCols());
    for (int i = 0; i < a.numRows(); ++i)
        for (int j = 0; j < a.numCols(); ++j) EXPECT_EQ(a[i][j], b[i][j]) << i << "," << j;
}

}  // namespace

TEST(MatrixTest, ConstructionIsRowsFirstAndZeroed) {
    Matrix<double> m(2, 3);
    EXPECT_EQ(m.numRows(), 2);
    EXPECT_EQ(m.numCols(), 3);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m[i][j], 0.0);
    Matrix<float> empty(0, 5);
    EXPECT_EQ(empty.numRows(), 0);
    EXPECT_EQ(empty.transpose().numCols(), 0);
    // The dot product of empty matrices is 0.
    EXPECT_EQ(dot(empty, empty), 0.0f);
}

TEST(MatrixTest, CopiesAreDeepAndSelfAssignmentIsSafe) {
    Matrix<double> a(2, 2);
    a[0][1] = 7;
    Matrix<double> b(a);
    b[0][1] = 9;
    EXPECT_EQ(a[0][1], 7);
    Matrix<double> c(1, 1);
    c = a;
    a[0][1] = 1;
    EXPECT_EQ(c[0][1], 7);
    EXPECT_EQ(c.numRows(), 2);
    Matrix<double>& alias = c;
    // Assigning through a reference is a self-assignment, and both the contents and the size must
    // survive it.
    c = alias;
    EXPECT_EQ(c[0][1], 7);
    EXPECT_EQ(c.numCols(), 2);
}

TEST(MatrixTest, Arithmetic) {
    Matrix<float> row = fromRows(1, 4, {1, 2, 3, 4});
    Matrix<float> col = row.transpose();
    EXPECT_EQ(col.numRows(), 4);
    EXPECT_EQ(col.numCols(), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(col[i][0], row[0][i]);

    Matrix<float> a = fromRows(3, 2, {1, 2, 3, 4, 5, 6});
    Matrix<float> b = fromRows(2, 4, {1, 0, 2, -1, 0, 1, 1, 3});
    // Row 0 of a is (1, 2). Against the columns of b it gives 1, 2, 1*2+2*1 = 4 and -1+2*3 = 5.
    expectEqual(a * b, fromRows(3, 4, {1, 2, 4, 5, 3, 4, 10, 9, 5, 6, 16, 13}));

    expectEqual(a + a, fromRows(3, 2, {2, 4, 6, 8, 10, 12}));
    expectEqual(Matrix<float>::scale(0.5f, a), fromRows(3, 2, {0.5f, 1, 1.5f, 2, 2.5f, 3}));
    expectEqual(-1.0f * a, fromRows(3, 2, {-1, -2, -3, -4, -5, -6}));
    // That is 91.
    EXPECT_EQ(dot(a, a), 1 + 4 + 9 + 16 + 25 + 36);
    EXPECT_EQ(dot(row, row), 30);
}

TEST(MatrixTest, MismatchedProductAssertsAndStaysInBounds) {
    AssertionRecorder rec;
    Matrix<float> a = fromRows(2, 3, {1, 2, 3, 4, 5, 6});
    Matrix<float> b = fromRows(2, 2, {1, 1, 1, 1});
    Matrix<float> p = a * b;  // inner sizes 3 and 2
    // A single assertion covers the whole product. Each element sums over k = 0 and 1 only: row 0
    // gives 1+2 = 3 and row 1 gives 4+5 = 9.
    ASSERT_EQ(rec.failures.size(), 1u);
    EXPECT_EQ(rec.failures[0].expression, "other._height == _width");
    // Only k = 0, 1 exist in both: the overlap is used.
    expectEqual(p, fromRows(2, 2, {3, 3, 9, 9}));
}

TEST(MatrixTest, MismatchedSumAndDotAssertAndUseTheOverlap) {
    AssertionRecorder rec;
    Matrix<float> a = fromRows(2, 2, {1, 2, 3, 4});
    Matrix<float> wide = fromRows(1, 3, {10, 20, 30});
    Matrix<float> s = a + wide;
    ASSERT_EQ(rec.failures.size(), 2u);
    EXPECT_EQ(rec.failures[0].expression, "other._width == _width");
    EXPECT_EQ(rec.failures[1].expression, "other._height == _height");
    // Only the 1x2 overlap is added, giving 1+10 and 2+20. The result keeps a's 2x2 size, so its
    // second row stays 3, 4.
    expectEqual(s, fromRows(2, 2, {11, 22, 3, 4}));

    rec.clear();
    // The dot product sums only the overlap, which is 50.
    EXPECT_EQ(dot(a, wide), 1 * 10 + 2 * 20);
    ASSERT_EQ(rec.failures.size(), 1u);
    EXPECT_EQ(rec.failures[0].expression, "m1.numCols() == m2.numCols() && m1.numRows() == m2.numRows()");
}

TEST(MatrixTest, OutOfRangeIndicesAssertAndNeverTouchOtherMemory) {
    AssertionRecorder rec;
    Matrix<double> m(2, 2);
    Matrix<double> neighbour(2, 2);
    m[2][0] = 5;   // row past the end
    m[-1][1] = 5;  // negative row
    m[0][2] = 5;   // column past the end
    m[1][-1] = 5;  // negative column
    // A read out of range returns 0.
    EXPECT_EQ(m[0][5], 0.0);
    const Matrix<double>& cm = m;
    EXPECT_EQ(cm[7][0], 0.0);
    EXPECT_EQ(cm[0][-3], 0.0);
    std::vector<std::string> expected = {
        "index >= 0 && index < _height",   "column >= 0 && column < _width",
        "index >= 0 && index < _height",   "column >= 0 && column < _width",
        "column >= 0 && column < _width",  "column >= 0 && column < _width",
        "column >= 0 && column < _width",  "index >= 0 && index < _height",
        "column >= 0 && column < _width",  "column >= 0 && column < _width",
    };
    // A bad row records its own failure and then a column failure, even for column 0. A bad column
    // alone records one failure. That gives 2+2+1+1+1+2+1 = 10.
    EXPECT_EQ(rec.expressions(), expected);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // None of the bad writes reached m or the matrix next to it.
            EXPECT_EQ(cm[i][j], 0.0);
            EXPECT_EQ(neighbour[i][j], 0.0);
        }
}

TEST(MatrixTest, NegativeSizeAssertsAndIsEmpty) {
    AssertionRecorder rec;
    Matrix<float> m(-2, 3);
    // The negative row count is made 0, while the valid column count 3 is kept.
    EXPECT_EQ(m.numRows(), 0);
    EXPECT_EQ(m.numCols(), 3);
    ASSERT_EQ(rec.failures.size(), 1u);
    EXPECT_EQ(rec.failures[0].expression, "rows >= 0 && columns >= 0");
}
