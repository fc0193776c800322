// The vector transition probabilities, written once over a vector type D of
// D::W doubles, one branch length per lane: each lane runs the reference's
// sum for its entry, from 0 over k in order, one separate multiply and add
// per term, and stores it as the reference does (a negative sum as 0).
// tiprobs_sse.cpp and tiprobs_avx2.cpp define D in their instruction-set
// regions and include this there, after every other header; everything
// here has internal linkage.

namespace {

template <class D>
struct TiProbsLanes {
    typedef typename D::V V;
    static constexpr int W = D::W;

    // R consecutive entries from ij on of the W matrices: R sums that do
    // not wait on one another, each from 0 over k in order.
    template <int R>
    static inline void Entries(int n, const double *c, const double *e, size_t ij, size_t nn, float *p)
    {
        V sum[R];
        for (int r = 0; r < R; r++)
            sum[r] = D::Zero();
        const double *cij = c + ij * n;
        for (int k = 0; k < n; k++) {
            V ek = D::Load(e + W * k);
            #pragma GCC unroll 4
            for (int r = 0; r < R; r++)
                sum[r] = D::Add(sum[r], D::Mul(D::Set1(cij[r * n + k]), ek));
        }
        for (int r = 0; r < R; r++) {
            alignas(32) float out[W < 4 ? 4 : W];
            D::StoreProbabilities(out, sum[r]);
            for (int q = 0; q < W; q++)
                p[q * nn + ij + r] = out[q];
        }
    }

    // The matrices of the lengths t[0] to t[W - 1] at p, p + n n, ...
    static void Matrices(int n, const double *system, const double *t, float *p)
    {
        const double *lambda = system;
        const double *c = system + 2 * n;
        alignas(32) double e[W * MAX_EIGEN_STATES];
        for (int k = 0; k < n; k++)
            for (int q = 0; q < W; q++)
                e[W * k + q] = std::exp(lambda[k] * t[q]);
        size_t nn = (size_t)n * n;
        size_t ij = 0;
        for (; ij + 4 <= nn; ij += 4)
            Entries<4>(n, c, e, ij, nn, p);
        for (; ij < nn; ij++)
            Entries<1>(n, c, e, ij, nn, p);
    }
};

} // namespace
