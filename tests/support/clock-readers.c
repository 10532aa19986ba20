/* SPDX-License-Identifier: MIT */
/* Reads the wall clock from several threads at once, as the program's own threads and OpenAL's
 * mixer do, each reading between two readings of the monotonic clock, and prints the greatest
 * low bound and the least high bound seen for the difference between the wall clock and the
 * monotonic clock. Under a faked wall clock whose offset stays put every reading's bounds hold
 * the one true difference, however long a thread waited between its readings on a busy machine
 * or for the library's lock; a reading of the unfaked wall clock puts its bounds off by the whole
 * offset. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum
{
    MAX_THREADS = 16
};

struct Span
{
    double low;  /* the greatest low bound */
    double high; /* the least high bound */
    long readings;
};

static double seconds(const struct timespec *t)
{
    return (double)t->tv_sec + (double)t->tv_nsec / 1e9;
}

static void *read_clocks(void *arg)
{
    struct Span *span = arg;
    for (long i = 0; i < span->readings; ++i) {
        struct timespec before, wall, after;
        clock_gettime(CLOCK_MONOTONIC, &before);
        clock_gettime(CLOCK_REALTIME, &wall);
        clock_gettime(CLOCK_MONOTONIC, &after);
        const double low = seconds(&wall) - seconds(&after);
        const double high = seconds(&wall) - seconds(&before);
        if (i == 0 || low > span->low)
            span->low = low;
        if (i == 0 || high < span->high)
            span->high = high;
    }
    return NULL;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s THREADS READINGS\n", argv[0]);
        return 2;
    }
    char *threadsEnd = NULL;
    char *readingsEnd = NULL;
    const long threads = strtol(argv[1], &threadsEnd, 10);
    const long readings = strtol(argv[2], &readingsEnd, 10);
    if (*threadsEnd != '\0' || *readingsEnd != '\0' || threadsEnd == argv[1] ||
        readingsEnd == argv[2] || threads < 1 || threads > MAX_THREADS || readings < 1) {
        fprintf(stderr, "%s: 1 to %d threads, at least one reading\n", argv[0], MAX_THREADS);
        return 2;
    }
    pthread_t thread[MAX_THREADS];
    struct Span span[MAX_THREADS];
    for (int i = 0; i < threads; ++i) {
        span[i].readings = readings;
        if (pthread_create(&thread[i], NULL, read_clocks, &span[i]) != 0) {
            perror("pthread_create");
            return 1;
        }
    }
    double low = 0, high = 0;
    for (int i = 0; i < threads; ++i) {
        pthread_join(thread[i], NULL);
        if (i == 0 || span[i].low > low)
            low = span[i].low;
        if (i == 0 || span[i].high < high)
            high = span[i].high;
    }
    printf("%.6f %.6f\n", low, high);
    return 0;
}
