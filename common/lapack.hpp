// BLAS and LAPACK routines the system calls, with 32-bit integers and
// Fortran calling conventions (trailing underscore, all by address).
#pragma once
#include <complex>

extern "C" {
using zcomplex = std::complex<double>;

void zgemm_(const char* ta, const char* tb, const int* m, const int* n, const int* k,
            const zcomplex* alpha, const zcomplex* a, const int* lda, const zcomplex* b,
            const int* ldb, const zcomplex* beta, zcomplex* c, const int* ldc);
void zgemv_(const char* t, const int* m, const int* n, const zcomplex* alpha, const zcomplex* a,
            const int* lda, const zcomplex* x, const int* incx, const zcomplex* beta,
            zcomplex* y, const int* incy);
void zgetrf_(const int* m, const int* n, zcomplex* a, const int* lda, int* ipiv, int* info);
void zgetrs_(const char* t, const int* n, const int* nrhs, const zcomplex* a, const int* lda,
             const int* ipiv, zcomplex* b, const int* ldb, int* info);
void zgetri_(const int* n, zcomplex* a, const int* lda, const int* ipiv, zcomplex* work,
             const int* lwork, int* info);
void zgesv_(const int* n, const int* nrhs, zcomplex* a, const int* lda, int* ipiv, zcomplex* b,
            const int* ldb, int* info);
void zcopy_(const int* n, const zcomplex* x, const int* incx, zcomplex* y, const int* incy);
void zscal_(const int* n, const zcomplex* a, zcomplex* x, const int* incx);
void zdscal_(const int* n, const double* a, zcomplex* x, const int* incx);
void zaxpy_(const int* n, const zcomplex* a, const zcomplex* x, const int* incx, zcomplex* y,
            const int* incy);
void daxpy_(const int* n, const double* a, const double* x, const int* incx, double* y,
            const int* incy);
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);
}
// zdotu and zdotc return a complex value, whose return convention differs
// between Fortran compilers; the callers form those sums themselves.
