/* A minimal host: loads libostrelin.so with dlopen, asks count_orders how
 * many orders propagate, solves a sinusoidal grating with ostrel and prints
 * the efficiency of every propagating order.
 *
 *   host_example [path/to/libostrelin.so]
 *
 * The grating: a sinusoid of depth 0.3 period (period 1000 nm) between air
 * and glass (eps 2.25), lambda 632.8 nm at theta 10 degrees, TE (delta 90),
 * N = 100. The results file host_example.res is written in the current
 * folder. Exit status 0 when the library ran and returned status 0. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* The parameter record exactly as it crosses the interface (144 bytes). */
typedef struct {
  int32_t nprof, ndis, nlevels, imod, nscat, lhelm;
  double energy_re, energy_im;
  double period, shift, lambda, phi, theta, delta, psi;
  double eps_top, mu_top, eps_bot_re, eps_bot_im, mu_bot_re, mu_bot_im;
} ParamRecord;

typedef void (*CountOrders)(double period, double lambda, double theta, double phi, double eps_top,
                            double mu_top, double eps_bot_re, double eps_bot_im, double mu_bot_re,
                            double mu_bot_im, int* n_top, int* n_bottom);
typedef void (*Ostrel)(ParamRecord* rec, char* geometry, char* results_name, int* status, int* n_top,
                       int* n_bottom, int* orders_top, int* orders_bottom, double* coef_top,
                       double* coef_bottom, int* evan_top, int* evan_bottom, double* evan_coef_top,
                       double* evan_coef_bottom, char** log);

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "libostrelin.so";
  void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  CountOrders count_orders = (CountOrders)dlsym(lib, "count_orders");
  Ostrel ostrel = (Ostrel)dlsym(lib, "ostrel");
  if (!count_orders || !ostrel) {
    fprintf(stderr, "entries not found in %s\n", path);
    return 2;
  }

  ParamRecord r = {0};
  r.nprof = 1;        /* one profile line in the grating text */
  r.ndis = 100;       /* N, nodes per profile */
  r.nlevels = 1;      /* one level: N only */
  r.imod = 0;         /* no corner windows (the sinusoid has no corners) */
  r.nscat = 1;        /* evanescent orders reported on each side */
  r.lhelm = 0;
  r.energy_re = 1.0;  /* incident amplitude */
  r.period = 1000.0;  /* nm */
  r.lambda = 632.8;   /* nm */
  r.theta = 10.0;     /* degrees */
  r.phi = 0.0;        /* classical mounting */
  r.delta = 90.0;     /* TE */
  r.eps_top = 1.0;
  r.mu_top = 1.0;
  r.eps_bot_re = 2.25;
  r.mu_bot_re = 1.0;

  /* Size the result arrays: 10 doubles per propagating order, 10 per
   * evanescent order (2 nscat of them on each side). */
  int n_top = 0, n_bottom = 0;
  count_orders(r.period, r.lambda, r.theta, r.phi, r.eps_top, r.mu_top, r.eps_bot_re, r.eps_bot_im,
               r.mu_bot_re, r.mu_bot_im, &n_top, &n_bottom);
  if (n_top <= 0) {
    fprintf(stderr, "count_orders: %d\n", n_top);
    return 1;
  }
  const int top = n_top, bottom = n_bottom > 0 ? n_bottom : 0;
  int* orders_top = calloc((size_t)top, sizeof(int));
  int* orders_bottom = calloc((size_t)bottom + 1, sizeof(int));
  double* coef_top = calloc(10 * (size_t)top, sizeof(double));
  double* coef_bottom = calloc(10 * (size_t)bottom + 1, sizeof(double));
  int* evan_top = calloc(2 * (size_t)r.nscat, sizeof(int));
  int* evan_bottom = calloc(2 * (size_t)r.nscat, sizeof(int));
  double* evan_coef_top = calloc(20 * (size_t)r.nscat, sizeof(double));
  double* evan_coef_bottom = calloc(20 * (size_t)r.nscat, sizeof(double));
  if (!orders_top || !orders_bottom || !coef_top || !coef_bottom || !evan_top || !evan_bottom ||
      !evan_coef_top || !evan_coef_bottom)
    return 1;

  char geometry[] = "SIN 0.3\n";            /* the grating text */
  char results_name[] = "host_example.res";  /* "NONE" sends results to the console */
  int status = 0;
  char* log = NULL;
  ostrel(&r, geometry, results_name, &status, &n_top, &n_bottom, orders_top, orders_bottom, coef_top,
         coef_bottom, evan_top, evan_bottom, evan_coef_top, evan_coef_bottom, &log);

  int rc = 0;
  if (status != 0) {
    printf("ostrel status %d\n%s", status, log ? log : "");
    rc = 1;
  } else {
    /* Record k of a side: efficiency in percent first, then the wave
     * vector and the amplitudes. */
    double sum = 0.0;
    printf("side  order  efficiency (%%)\n");
    for (int k = 0; k < top; ++k) {
      printf("R %8d %16.10f\n", orders_top[k], coef_top[10 * k]);
      sum += coef_top[10 * k];
    }
    for (int k = 0; k < bottom; ++k) {
      printf("T %8d %16.10f\n", orders_bottom[k], coef_bottom[10 * k]);
      sum += coef_bottom[10 * k];
    }
    printf("sum %16.10f\n", sum);
  }
  /* The log buffer is the caller's; the interface has no entry to release
   * it from C (the library allocated it with C++ new[]), so this host, which
   * ends here, leaves it. */
  free(orders_top);
  free(orders_bottom);
  free(coef_top);
  free(coef_bottom);
  free(evan_top);
  free(evan_bottom);
  free(evan_coef_top);
  free(evan_coef_bottom);
  dlclose(lib);
  return rc;
}
