package instrumentcheck;

import java.io.File;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * A bridge that did not load, explained as docs/troubleshooting.md explains it: the bridge not found, its driver
 * not found (with the search order of this system), the wrong word size, the wrong class path; never a bare
 * UnsatisfiedLinkError.
 */
final class Explain {
    /** What the explanation needs to know of the run. */
    static final class Context {
        final boolean windows;
        /** The word size of the Java that runs the bridges, in bits. */
        final int javaBits;
        final String javaHome;
        final String bridges;
        final String classPath;
        /** The loader path that the child JVM had: LD_LIBRARY_PATH on Linux, PATH on Windows; null when unset. */
        final String loaderPath;
        final boolean simulated;

        Context(boolean windows, int javaBits, String javaHome, String bridges, String classPath, String loaderPath,
                boolean simulated) {
            this.windows = windows;
            this.javaBits = javaBits;
            this.javaHome = javaHome;
            this.bridges = bridges;
            this.classPath = classPath;
            this.loaderPath = loaderPath;
            this.simulated = simulated;
        }
    }

    private static final Pattern MISSING_SO = Pattern.compile(": ([^:\\s/]+): cannot open shared object file");
    private static final Pattern UNDEFINED = Pattern.compile("undefined symbol: (\\S+)");
    private static final Pattern METHOD = Pattern.compile("^'[^']*\\.(native\\w+)\\([^']*\\)'$");

    private Explain() {}

    /** Where the system loader looks for a bridge's driver, in order. */
    static String searchOrder(Context c) {
        if (c.windows) {
            String bin = new File(c.javaHome, "bin").getPath();
            return "the Java runtime's folder " + bin + ", the system folder (System32, or SysWOW64 for a 32-bit Java on"
                    + " 64-bit Windows), the Windows folder, the working directory and the folders of PATH, in that order"
                    + " (not the bridge's own folder)";
        }
        return "the folders of LD_LIBRARY_PATH (" + (c.loaderPath == null || c.loaderPath.isEmpty() ? "not set" : c.loaderPath)
                + "), the ldconfig cache, /lib and /usr/lib, in that order (java.library.path is not searched for a driver)";
    }

    /** The reason of a FAIL line for a class of the bridge that did not load or link. */
    static String load(Bridge b, Context c, String step, String errorClass, String message) {
        String m = message == null ? "" : message;
        String driver = b.driverFile(c.windows);
        String fix = c.simulated
                ? "the package's simulated " + driver + " is missing or cannot be read"
                : "install the vendor's driver as its installer does, or run with --simulated to check the bridge on the simulated drivers";
        if (errorClass.endsWith("UnsatisfiedLinkError")) {
            if (m.startsWith("no " + b.library + " in java.library.path")) {
                return "bridge not found: " + b.fileName(c.windows) + " is not in " + c.bridges
                        + " (give the bridges' folder with --library-path)";
            }
            Matcher so = MISSING_SO.matcher(m);
            if (so.find()) {
                if (so.group(1).equals(driver)) {
                    return "driver not found: the system loader found the bridge's driver " + driver + " in none of "
                            + searchOrder(c) + ": " + fix + " (docs/troubleshooting.md)";
                }
                return "a library that the bridge needs is missing: " + so.group(1) + " (the bridges need the system's C++"
                        + " runtime, libstdc++.so.6) (docs/deploying.md)";
            }
            if (m.contains("Can't find dependent libraries")) {
                return "driver not found: Windows found the bridge's driver " + driver + " in none of " + searchOrder(c)
                        + ": " + fix + "; a driver only beside the bridge is not found (docs/troubleshooting.md)";
            }
            if (m.contains("Can't load IA 32-bit") || m.contains("Can't load AMD 64-bit") || m.contains("wrong ELF class")) {
                int bits = c.windows ? b.windowsBits() : 64;
                return "wrong word size: " + b.fileName(c.windows) + " is a " + bits + "-bit library and this Java ("
                        + c.javaHome + ") is " + c.javaBits + "-bit: run the check with a " + bits
                        + "-bit Java (docs/deploying.md#word-sizes)";
            }
            if (m.contains("invalid ELF header") || m.contains("file too short")) {
                return "not a Linux library: " + b.fileName(c.windows) + " in " + c.bridges
                        + " is damaged or a file of another system: use the Linux package";
            }
            Matcher undefined = UNDEFINED.matcher(m);
            if (undefined.find()) {
                return "the driver that was found is not the one the bridge needs: it has no " + undefined.group(1)
                        + "; another library carries the name " + driver + " (docs/troubleshooting.md)";
            }
            Matcher method = METHOD.matcher(m);
            if (method.find()) {
                return "the library loaded as " + b.fileName(c.windows) + " does not define " + method.group(1)
                        + ": another library under the bridge's name, or an old build (docs/troubleshooting.md)";
            }
        }
        if (errorClass.endsWith("NoClassDefFoundError") || errorClass.endsWith("ClassNotFoundException")) {
            String missing = m.replace('/', '.');
            return "wrong class path: " + missing + " is not on the class path (" + c.classPath
                    + "): contract.jar must lie beside instrument-check.jar (docs/troubleshooting.md)";
        }
        if (errorClass.endsWith("NoSuchMethodError")) {
            return "wrong class path: " + m + " is missing from the device class: an Instrument class other than the"
                    + " contract's comes first on the class path (docs/troubleshooting.md)";
        }
        return (step.equals("load") ? "the bridge did not load: " : step + ": ") + errorClass + ": " + m
                + " (docs/troubleshooting.md)";
    }

    /**
     * A line of the child's own output that ends its JVM before the check is done, explained; null for any other.
     * A Linux bridge resolves its driver's functions at their first call, and a driver of that name that lacks one
     * ends the JVM with no Java exception.
     */
    static String fatalLine(Bridge b, Context c, String line) {
        if (line.contains("symbol lookup error")) {
            Matcher undefined = UNDEFINED.matcher(line);
            String function = undefined.find() ? undefined.group(1) : "a function the bridge calls";
            return "the driver that was found is not the one the bridge needs: it has no " + function
                    + ", and the JVM ended at that call; another library carries the name " + b.driverFile(c.windows)
                    + " (docs/troubleshooting.md)";
        }
        return null;
    }
}
