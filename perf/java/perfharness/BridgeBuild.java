package perfharness;

import java.io.IOException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * The bridges' device classes loaded once more, by a loader of their own whose native methods bind to another
 * build of the bridge (perf/&lt;build&gt;/ under the folder of the system property readout.builds), so that the
 * bridge's own code in that build runs beside the bridge under test in one JVM. Every other class comes from
 * the application's loader.
 */
final class BridgeBuild extends URLClassLoader {
    static {
        ClassLoader.registerAsParallelCapable();
    }

    private final Path folder;

    private BridgeBuild(URL contract, Path folder) {
        super(new URL[] {contract}, BridgeBuild.class.getClassLoader());
        this.folder = folder;
    }

    /** A loader for the build's bridges; the contract's classes come from the jar that holds deviceClass. */
    static BridgeBuild of(String build, Class<?> deviceClass) throws IOException {
        String builds = System.getProperty("readout.builds");
        if (builds == null || builds.isBlank()) {
            throw new IllegalStateException("the system property readout.builds names no folder of bridge builds");
        }
        Path folder = Path.of(builds, build);
        if (!Files.isDirectory(folder)) throw new IllegalStateException("no bridge build in " + folder);
        return new BridgeBuild(deviceClass.getProtectionDomain().getCodeSource().getLocation(), folder);
    }

    /** A new instance of the device class of this name, as this loader defines it. */
    Object newDevice(String className) throws ReflectiveOperationException {
        return Class.forName(className, true, this).getConstructor().newInstance();
    }

    @Override
    protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
        if (!name.startsWith("tovid.")) return super.loadClass(name, resolve);
        synchronized (getClassLoadingLock(name)) {
            Class<?> type = findLoadedClass(name);
            if (type == null) type = findClass(name);
            if (resolve) resolveClass(type);
            return type;
        }
    }

    @Override
    protected String findLibrary(String name) {
        Path library = folder.resolve(System.mapLibraryName(name));
        if (!Files.isRegularFile(library)) throw new UnsatisfiedLinkError("no " + library);
        return library.toAbsolutePath().toString();
    }
}
