/* The Message and ErrMsg callbacks that the examples share. Both print to standard output. */
#ifndef PRINTING_H
#define PRINTING_H

#include <stdio.h>
#include <xolner.h>

static int XOI_CALL print_screen_lines(const int* screen_count, const int* document_count, const int* message_count,
                                       const int* lengths, void* user, const char* lines, int line_size) {
    for (int k = 0; k < *screen_count; ++k) printf("%.*s\n", lengths[k], lines + k * line_size);
    return 0;
}

/* A row or a column that the text is not about is BASE - 1. */
static int XOI_CALL print_error(const int* row, const int* column, const int* position, const int* length, void* user,
                                const char* text, int text_size) {
    printf("Row %d, column %d: %.*s\n", *row, *column, *length, text);
    return 0;
}

#endif
