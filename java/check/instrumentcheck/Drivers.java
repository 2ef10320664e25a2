package instrumentcheck;

import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;

/** Where a Linux system loader finds a driver by its name, for the recorder, which loads it by its full path. */
final class Drivers {
    private Drivers() {}

    /**
     * The driver's full path as the loader would find it: the folders of LD_LIBRARY_PATH in order, the ldconfig
     * cache, the system's library folders; never one in the recorders' own folder. Null when none is found.
     */
    static String find(String driver, String ldLibraryPath, File recorders) {
        List<String> folders = new ArrayList<>();
        if (ldLibraryPath != null) for (String f : ldLibraryPath.split(":")) if (!f.isEmpty()) folders.add(f);
        for (String f : folders) {
            String found = candidate(new File(f, driver), recorders);
            if (found != null) return found;
        }
        for (String path : ldconfig(driver)) {
            String found = candidate(new File(path), recorders);
            if (found != null) return found;
        }
        for (String f : new String[] {"/lib", "/usr/lib", "/lib64", "/usr/lib64", "/usr/local/lib"}) {
            String found = candidate(new File(f, driver), recorders);
            if (found != null) return found;
        }
        return null;
    }

    private static String candidate(File file, File recorders) {
        if (!file.isFile()) return null;
        try {
            if (file.getCanonicalFile().getParentFile().equals(recorders.getCanonicalFile())) return null;
            return file.getCanonicalPath();
        } catch (IOException e) {
            return null;
        }
    }

    /** The paths that `ldconfig -p` gives for the name, in its order; none when it cannot be run. */
    private static List<String> ldconfig(String driver) {
        List<String> paths = new ArrayList<>();
        for (String program : new String[] {"/sbin/ldconfig", "/usr/sbin/ldconfig"}) {
            if (!new File(program).canExecute()) continue;
            try {
                Process p = new ProcessBuilder(program, "-p").redirectErrorStream(true).start();
                p.getOutputStream().close();
                try (BufferedReader in = new BufferedReader(new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8))) {
                    int lines = 0;
                    for (String line; (line = in.readLine()) != null && lines < 100_000; lines++) {
                        String t = line.trim();
                        int arrow = t.indexOf(" => ");
                        if (arrow > 0 && t.startsWith(driver + " ")) paths.add(t.substring(arrow + 4).trim());
                    }
                }
                if (!p.waitFor(10, TimeUnit.SECONDS)) p.destroyForcibly();
            } catch (IOException e) {
                continue;
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            break;
        }
        return paths;
    }
}
