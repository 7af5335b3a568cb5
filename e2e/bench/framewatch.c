// Watches what the X server shows: for every change on the screen, one line with the time
// (ms since the epoch) and a grid of sampled pixels, so that the benchmark can tell from the
// pixels when a page reached the screen.
//   framewatch [STEP]   (STEP: grid spacing in pixels, default 16)
// Prints "ready" once it watches, then "<ms> <rrggbb>..." per frame, the first one at once; ends
// at the end of its standard input.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void print_frame(Display* dpy, Window root, int width, int height, int step, double at) {
    XImage* img = XGetImage(dpy, root, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (!img) return;
    printf("%.1f ", at);
    for (int y = step / 2; y < height; y += step) {
        for (int x = step / 2; x < width; x += step) printf("%06lx", XGetPixel(img, x, y) & 0xffffff);
    }
    putchar('\n');
    fflush(stdout);
    XDestroyImage(img);
}

int main(int argc, char** argv) {
    int step = argc > 1 ? atoi(argv[1]) : 16;
    if (step < 1) step = 16;
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "framewatch: cannot open the display\n");
        return 1;
    }
    int event_base = 0, error_base = 0;
    if (!XDamageQueryExtension(dpy, &event_base, &error_base)) {
        fprintf(stderr, "framewatch: no DAMAGE extension\n");
        return 1;
    }
    Window root = DefaultRootWindow(dpy);
    XWindowAttributes attrs;
    XGetWindowAttributes(dpy, root, &attrs);
    // The root's damage includes every window drawn on top of it.
    Damage damage = XDamageCreate(dpy, root, XDamageReportNonEmpty);
    XSync(dpy, False);
    puts("ready");
    fflush(stdout);
    print_frame(dpy, root, attrs.width, attrs.height, step, now_ms());
    struct pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        if (!XPending(dpy) && poll(fds, 2, -1) < 0) break;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buf[64];
            if (read(0, buf, sizeof buf) <= 0) break;
        }
        int damaged = 0;
        double at = now_ms();
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == event_base + XDamageNotify) damaged = 1;
        }
        if (!damaged) continue;
        // Take the damage first, so a change made while the frame is read reports again.
        XDamageSubtract(dpy, damage, None, None);
        print_frame(dpy, root, attrs.width, attrs.height, step, at);
    }
    XCloseDisplay(dpy);
    return 0;
}
