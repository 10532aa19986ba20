/* SPDX-License-Identifier: MIT */
/* Reads the wall clock from several threads at once, as the program's own threads and OpenAL's
 * mixer do, and prints the least and greatest difference seen between the wall clock and the
 * monotonic clock. Under a faked wall clock whose offset stays put the two are the same, give or
 * take the moment between the two readings; a reading of the unfaked wall clock shows as a
 * difference that is off by the whole offset. */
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
    double least;
    double greatest;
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
        struct timespec wall, steady;
        clock_gettime(CLOCK_REALTIME, &wall);
        clock_gettime(CLOCK_MONOTONIC, &steady);
        const double difference = seconds(&wall) - seconds(&steady);
        if (i == 0 || difference < span->least)
            span->least = difference;
        if (i == 0 || difference > span->greatest)
            span->greatest = difference;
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
    double least = 0, greatest = 0;
    for (int i = 0; i < threads; ++i) {
        pthread_join(thread[i], NULL);
        if (i == 0 || span[i].least < least)
            least = span[i].least;
        if (i == 0 || span[i].greatest > greatest)
            greatest = span[i].greatest;
    }
    printf("%.6f %.6f\n", least, greatest);
    return 0;
}
