/* A keyboard for weston's headless backend, which has none: a seat with a
 * keyboard whose keys are pressed by lines written to the FIFO that
 * CORVA_TEST_KEYS_FIFO names ("press 28", "release 28": evdev key codes).
 * The keys then travel as a person's would, through the seat's keymap and
 * keyboard focus to the focused client. Loaded with --modules=<this file>. */
#include <libweston/libweston.h>
#include <weston/weston.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Exported by libweston, declared only in its private headers. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec, const char *seat_name);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);

struct test_keys {
    struct weston_seat seat;
    int fd;
    char line[256];
    size_t length;
};

static void run_line(struct test_keys *keys, const char *line)
{
    char action[16];
    unsigned key;
    struct timespec now;
    if (sscanf(line, "%15s %u", action, &key) != 2)
        return;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (strcmp(action, "press") == 0)
        notify_key(&keys->seat, &now, key, WL_KEYBOARD_KEY_STATE_PRESSED, STATE_UPDATE_AUTOMATIC);
    else if (strcmp(action, "release") == 0)
        notify_key(&keys->seat, &now, key, WL_KEYBOARD_KEY_STATE_RELEASED, STATE_UPDATE_AUTOMATIC);
}

static int on_readable(int fd, uint32_t mask, void *data)
{
    struct test_keys *keys = data;
    char buffer[256];
    ssize_t count = read(fd, buffer, sizeof buffer);
    (void)mask;
    for (ssize_t i = 0; i < count; ++i) {
        if (buffer[i] == '\n' || keys->length + 1 == sizeof keys->line) {
            keys->line[keys->length] = '\0';
            run_line(keys, keys->line);
            keys->length = 0;
        } else {
            keys->line[keys->length++] = buffer[i];
        }
    }
    return 0;
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[])
{
    const char *path = getenv("CORVA_TEST_KEYS_FIFO");
    struct test_keys *keys;
    (void)argc;
    (void)argv;
    if (!path)
        return -1;
    keys = calloc(1, sizeof *keys);
    if (!keys)
        return -1;
    /* Read and write, so that the FIFO never reads as closed between writers. */
    keys->fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (keys->fd < 0) {
        free(keys);
        return -1;
    }
    weston_seat_init(&keys->seat, compositor, "test-keys");
    if (weston_seat_init_keyboard(&keys->seat, NULL) < 0)
        return -1;
    wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), keys->fd, WL_EVENT_READABLE,
                         on_readable, keys);
    return 0;
}
