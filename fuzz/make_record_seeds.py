#!/usr/bin/env python3
"""Writes the seed records of fuzz_record into corpus/record/: a few
parameter records (144 bytes, little-endian, the layout of ParamRecord) of
ordinary runs, some followed by a grating text. Run it again after a change
of the layout; the files are kept in the repository."""
import os
import struct

FIELDS = "6i15d"  # nprof ndis nlevels imod nscat lhelm, then the 15 doubles


def record(nprof=1, ndis=32, nlevels=1, imod=4, nscat=1, lhelm=0, energy=(1.0, 0.0), period=1000.0, shift=0.0,
           lam=500.0, phi=0.0, theta=10.0, delta=0.0, psi=0.0, eps_top=1.0, mu_top=1.0, eps_bot=(2.25, 0.0),
           mu_bot=(1.0, 0.0)):
    return struct.pack("<" + FIELDS, nprof, ndis, nlevels, imod, nscat, lhelm, energy[0], energy[1], period,
                       shift, lam, phi, theta, delta, psi, eps_top, mu_top, eps_bot[0], eps_bot[1], mu_bot[0],
                       mu_bot[1])


SEEDS = {
    "glass": record(),
    "check_only": record(nlevels=0),
    "two_levels": record(ndis=24, nlevels=2),
    "conductor": record(eps_bot=(-2e8, -2e8)),
    "metal": record(eps_bot=(-10.0, 1.0)),
    "conical": record(phi=30.0, delta=45.0, psi=20.0),
    "grazing": record(theta=89.0, nscat=3),
    "short_period": record(period=300.0, lam=633.0, nscat=0),
    "lamellar": record(ndis=40) + b"LAM 0.2 0.5 4.0\n",
    "sine_stack": record(nprof=2) + b"SIN 0.1\n200 2.25 1\nPLA\n",
}

if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "record")
    os.makedirs(out, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
