package labsettings;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Test;
import tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDP210;
import tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerChannel;
import tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerTrigger;

/** The DP210, whose bridge serves the DC222's channel and trigger classes: it needs a JVM of its own. */
class ForkTwoTest {
    @Test
    void readsTheDp210InAJvmOfItsOwn() throws Exception {
        ForkOneTest.recordFork("dp210");
        AcqirisDP210 dp210 = new AcqirisDP210();
        assertTrue(dp210.nativeInitialize());
        try {
            dp210.nativeConfigure(1000, 1, 1e-9, 0.0);
            new DigitizerChannel().nativeSetVertical(1, 1.0, 0.0, 3, 0);
            new DigitizerTrigger().nativeSetTrigger(0, 0, 10.0);
            assertEquals(1000, dp210.nativeGetData(1, 1000, 1, 1000).length);
        } finally {
            dp210.nativeClose();
        }
    }
}
