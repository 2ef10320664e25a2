package labsettings;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.management.ManagementFactory;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import org.junit.jupiter.api.Test;
import tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDC222;
import tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerChannel;
import tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerTrigger;

/** The DC222 in a test JVM as the build tool's settings start it; ForkTwoTest does the DP210 in another. */
class ForkOneTest {
    @Test
    void readsTheDc222UnderCheckedJni() throws Exception {
        ForkOneTest.recordFork("dc222");
        AcqirisDC222 dc222 = new AcqirisDC222();
        assertTrue(dc222.nativeInitialize());
        try {
            dc222.nativeConfigure(1000, 1, 1e-9, 0.0);
            new DigitizerChannel().nativeSetVertical(1, 1.0, 0.0, 3, 0);
            new DigitizerTrigger().nativeSetTrigger(0, 0, 10.0);
            assertEquals(1000, dc222.nativeGetData(1, 1000, 1, 1000).length);
        } finally {
            dc222.nativeClose();
        }
    }

    /** Checks what the forked JVM was given and writes down which process ran the test class. */
    static void recordFork(String name) throws Exception {
        assertTrue(ManagementFactory.getRuntimeMXBean().getInputArguments().contains("-Xcheck:jni"),
                   "the test JVM runs without -Xcheck:jni");
        Path forks = Paths.get("target", "forks");  // Surefire runs the tests in the project folder
        Files.createDirectories(forks);
        Files.write(forks.resolve(name), Long.toString(ProcessHandle.current().pid()).getBytes("US-ASCII"));
    }
}
